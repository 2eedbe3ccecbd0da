/*
 * Works out widget positions by moving a point and remembering where it started. Sideways moves
 * add or take off a width plus the horizontal gap, and downward ones add a height plus the line
 * step, except where no spacing is asked for. Nothing is drawn or placed here: callers read x and
 * y between moves.
 */
#include "ravnbok_gui_base/place.hpp"

#include <FL/Fl_Group.H>

#include "quorix/composer.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix {

Place::Place() : spacing_x(look_and_feel.spacing_x), line_step(look_and_feel.line_step)
{
  if (auto const* const group = Fl_Group::current()) {
    auto const inner = look_and_feel.inner_area_of(group);
    x0 = x = inner.x;
    y0 = y = inner.y;
  }
}

Place::Place(gsl::not_null<Fl_Widget const*> widget)
    : x0(widget->x() + look_and_feel.margin_x),
      y0(widget->y() + look_and_feel.margin_y),
      x(x0),
      y(y0),
      spacing_x(look_and_feel.spacing_x),
      line_step(look_and_feel.line_step)
{
}

Place::Place(int x_, int y_)
    : x0(x_), y0(y_), x(x_), y(y_), spacing_x(look_and_feel.spacing_x), line_step(look_and_feel.line_step)
{
}

Place& Place::right(int w)
{
  x += w + spacing_x;
  return *this;
}

Place& Place::left(int w)
{
  x -= w + spacing_x;
  return *this;
}

Place& Place::down(int h)
{
  y += h + line_step;
  return *this;
}

Place& Place::down_nospacing(int h)
{
  y += h;
  return *this;
}

Place& Place::space_down() { return down(0); }

// Adds the line step alone, not the height of what stands on the line: with a step of 30, y goes
// from 10 to 40.
Place& Place::next_line()
{
  x = x0;
  return space_down();
}

Place& Place::to_leftmargin()
{
  x = x0;
  return *this;
}

Place& Place::to_rightmargin()
{
  auto const inner = look_and_feel.inner_area_of(Fl_Group::current());
  x = inner.x + inner.w;
  return *this;
}

std::string Place::to_string() const
{
  return composer() << "(x0,y0): (" << x0 << "," << y0 << "), (x,y): (" << x << "," << y << ")";
}

}  // namespace quorix
