/*
 * Shows text line by line beside a vertical scrollbar and repaints as little as it can. The text
 * is kept whole, with each line a start and a length into it, and top is the first line in view.
 * Whatever changes the lines, the font or the box must go through lay_out(), which brings top and
 * the scrollbar back into range. set_value() then either asks for a full redraw or records a range
 * of changed lines that draw() picks up later.
 */
#include "ravnbok_gui_base/line_display.hpp"

#include <algorithm>
#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include "quorix/u8string.hpp"

namespace quorix {

namespace {

// The room a text display leaves between its frame and its text.
constexpr int margin_x = 3;
constexpr int margin_y = 1;

}  // namespace

Line_display::Line_display(int x, int y, int w, int h) : Fl_Group(x, y, w, h)
{
  box(FL_DOWN_FRAME);
  color(FL_BACKGROUND2_COLOR, FL_SELECTION_COLOR);
  // The Fl_Group constructor has made this the current group, so the scrollbar becomes its child
  // and is deleted with it; end() below keeps later widgets out.
  scrollbar = new Fl_Scrollbar(x, y, Fl::scrollbar_size(), h);
  scrollbar->type(FL_VERTICAL);
  scrollbar->linesize(1);
  scrollbar->callback(
      [](Fl_Widget* bar, void* data) {
        auto* const self = static_cast<Line_display*>(data);
        self->top = static_cast<Fl_Scrollbar*>(bar)->value();
        self->redraw();
      },
      this);
  // Shown and hidden by its flag alone: hide() and show() move the focus,
  // which sends events while the owner is still building its view.
  scrollbar->clear_visible();
  end();
  lay_out();
}

void Line_display::set_value(std::u8string_view new_text)
{
  if (new_text == text) return;
  // The old text is kept along with the old lines, which are only offsets into it.
  auto const old_text = std::exchange(text, std::u8string(new_text));
  auto const old_lines = std::exchange(lines, {});
  auto const old_top = top;
  bool const had_scrollbar = scrollbar->visible() != 0;
  // "a\n\nb" gives {0,1}, {2,0} and {3,1}. A newline at the very end adds no empty line after it.
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find(u8'\n', start);
    if (end == std::u8string::npos) end = text.size();
    lines.push_back({start, end - start});
    start = end + 1;
  }
  lay_out();
  // When top moves or the scrollbar comes or goes, the place or the width of every line changes,
  // so comparing lines would not be enough.
  if (top != old_top || (scrollbar->visible() != 0) != had_scrollbar) {
    redraw();
    return;
  }
  // A commit in a grid changes a line or two, mostly out of view: only the
  // lines in view that differ are drawn again.
  auto const old_line = [&](std::size_t i) {
    return std::u8string_view(old_text).substr(old_lines[i].start, old_lines[i].length);
  };
  // With the line cut off at the bottom.
  int const end = top + lines_in_view() + 1;
  for (int i = top; i < end; ++i) {
    auto const n = static_cast<std::size_t>(i);
    bool const now = n < lines.size();
    bool const before = n < old_lines.size();
    if (now == before && (!now || line(n) == old_line(n))) continue;
    if ((damage() & FL_DAMAGE_USER1) == 0) {
      changed_first = i;
      changed_last = i;
    }
    changed_first = std::min(changed_first, i);
    changed_last = std::max(changed_last, i);
    damage(FL_DAMAGE_USER1);
  }
}

void Line_display::textfont(Fl_Font f)
{
  font = f;
  lay_out();
  redraw();
}

void Line_display::textsize(Fl_Fontsize s)
{
  size = s;
  lay_out();
  redraw();
}

void Line_display::textcolor(Fl_Color c)
{
  colour = c;
  redraw();
}

void Line_display::resize(int x, int y, int w, int h)
{
  // Bypasses Fl_Group::resize(), which would scale the scrollbar with the group; lay_out() gives
  // it its fixed width instead.
  Fl_Widget::resize(x, y, w, h);
  lay_out();
}

int Line_display::line_height() const { return std::max(1, fl_height(font, size)); }

int Line_display::lines_in_view() const
{
  // With a height of 100, a frame taking 4 and lines of 15, 94 / 15 gives 6 whole lines. The least
  // is 1, even in a box too low for a line.
  return std::max(1, (h() - Fl::box_dh(box()) - 2 * margin_y) / line_height());
}

void Line_display::lay_out()
{
  int const count = static_cast<int>(lines.size());
  int const in_view = lines_in_view();
  int const bar_w = Fl::scrollbar_size();
  scrollbar->resize(x() + w() - Fl::box_dx(box()) - bar_w, y() + Fl::box_dy(box()), bar_w, h() - Fl::box_dh(box()));
  if (count <= in_view) {
    top = 0;
    scrollbar->clear_visible();
    return;
  }
  // The early return above guarantees that the upper limit is positive. With 10 lines and 6 in
  // view, a top of 20 left from a longer text becomes 4.
  top = std::clamp(top, 0, count - in_view);
  scrollbar->value(top, in_view, 0, count);
  scrollbar->set_visible();
}

void Line_display::draw()
{
  // Any other damage bit, such as that of redraw(), means the frame and all lines in view must be
  // painted.
  if (damage() & ~(FL_DAMAGE_CHILD | FL_DAMAGE_USER1)) {
    draw_box();
    draw_lines(top, static_cast<int>(lines.size()) - 1, true);
    if (scrollbar->visible()) draw_child(*scrollbar);
    return;
  }
  if (damage() & FL_DAMAGE_USER1) draw_lines(changed_first, changed_last, false);
  if (scrollbar->visible()) update_child(*scrollbar);
}

void Line_display::draw_lines(int first, int last, bool whole)
{
  int const x0 = x() + Fl::box_dx(box());
  int const y0 = y() + Fl::box_dy(box());
  int const w0 = w() - Fl::box_dw(box()) - (scrollbar->visible() ? scrollbar->w() : 0);
  int const h0 = h() - Fl::box_dh(box());
  int const step = line_height();
  int const first_y = y0 + margin_y + (first - top) * step;
  if (whole) {
    fl_push_clip(x0, y0, w0, h0);
  } else {
    // The changed line may start at or below the bottom edge, hence the floor of 0 for the height.
    int const end_y = std::min(y0 + h0, first_y + (last - first + 1) * step);
    fl_push_clip(x0, first_y, w0, std::max(0, end_y - first_y));
  }
  fl_color(active_r() ? color() : fl_inactive(color()));
  // Fills the whole inside but relies on the clip to erase only the lines being drawn.
  fl_rectf(x0, y0, w0, h0);
  fl_font(font, size);
  fl_color(active_r() ? colour : fl_inactive(colour));
  int const baseline = step - fl_descent();
  int line_y = first_y;
  // The range may reach past the last line when the text got shorter; those places are erased and
  // get no text.
  for (int i = first; i <= last && i < static_cast<int>(lines.size()) && line_y < y0 + h0; ++i, line_y += step) {
    auto const shown = line(static_cast<std::size_t>(i));
    fl_draw(as_charptr(shown.data()), static_cast<int>(shown.size()), x0 + margin_x, line_y + baseline);
  }
  fl_pop_clip();
}

int Line_display::handle(int event)
{
  // The wheel scrolls the lines wherever the pointer is over them.
  if (event == FL_MOUSEWHEEL && scrollbar->visible()) return scrollbar->handle(event);
  return Fl_Group::handle(event);
}

}  // namespace quorix
