#include "ravnbok_gui_base/panel.hpp"

#include <algorithm>

#include <FL/Fl_Window.H>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/internal/group_area.hpp"

namespace quorix {
namespace {

Area current_group_origin()
{
  auto const* const group = Fl_Group::current();
  oops::precondition(group != nullptr, "Panel", "Fl_Group::current() != nullptr");
  return internal::own_area_of(*group);
}

}  // namespace

Panel::Panel(int x, int y, int w, int h)
    : Tab_corrected_group(x, y, w, h),
      inner(look_and_feel.inner_area_of_current_group()),
      least_body_height(8 * look_and_feel.row_height)
{
}

Panel::Panel()
    : Panel(current_group_origin().x, current_group_origin().y, look_and_feel.panel_width, look_and_feel.panel_height)
{
}

void Panel::resize_to_fit_parent()
{
  if (auto const* const group = parent()) size(group->w(), group->h());
}

void Panel::place_controls_below(Control_rows* rows) { controls = rows; }

void Panel::resize(int x, int y, int w, int h)
{
  if (!controls) return Tab_corrected_group::resize(x, y, w, h);
  Fl_Widget::resize(x, y, w, h);
  int const margin = look_and_feel.margin_x;
  auto* const body = resizable();
  // A view that is all controls (a form) gives them the whole of it.
  if (!body || body == this || body == controls) return controls->resize(x + margin, y, w - 2 * margin, h);
  int const below = std::min(h, controls->height_for(w - 2 * margin));
  body->resize(x + margin, y, w - 2 * margin, h - below);
  controls->resize(x + margin, y + h - below, w - 2 * margin, below);
}

Panel::Size Panel::least_size(int no_narrower_than)
{
  if (!controls) return {no_narrower_than, least_body_height};
  auto const* const body = resizable();
  bool const form = !body || body == this || body == controls;
  auto const height_at = [&](int width) { return controls->height_for(width) + (form ? 0 : least_body_height); };
  // The narrowest width at which every control is whole, unless the
  // controls would then stand in so many lines that the view is higher
  // than 24 form lines (a window of 800 x 600 at the normal text size):
  // then as much wider as keeps it that low.
  int const highest = 24 * look_and_feel.line_step;
  int const margins = 2 * look_and_feel.margin_x;
  int const widest = look_and_feel.panel_width - margins;
  int width = std::max(controls->least_width(), no_narrower_than - margins);
  while (height_at(width) > highest && width < widest) width = std::min(widest, width + look_and_feel.spacing_x);
  return {width + margins, height_at(width)};
}

void Panel::set_window_title(std::u8string const& text)
{
  if (auto* const shown_in = window()) shown_in->copy_label(as_charptr(text.c_str()));
}

void Panel::set_window_title(composer const& text) { set_window_title(text.to_u8string()); }

}  // namespace quorix
