/*
 * Sets up a dialogue's frame and fits the window to its form. The constructors end in one that
 * records the area for the form and, when asked, adds a hidden corner box as the resizable widget.
 * Both steps work on FLTK's current group, so they come while the window is still open for
 * children. Once a form is laid out, fit_to_form can change the window around it.
 */
#include "ravnbok_gui_base/dialogue_window.hpp"

#include <algorithm>

#include <FL/Fl_Box.H>

#include "quorix/oops.hpp"
#include "ravnbok_gui_base/internal/group_area.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Dialogue_window::Dialogue_window(int w, int h, std::u8string_view title, bool resizable, double timeout_seconds)
    : Timed_modal_window(w, h, title, timeout_seconds), inner(look_and_feel.inner_area_of_current_group())
{
  if (resizable) add_lower_right_resize_area();
}

Dialogue_window::Dialogue_window(std::u8string_view title, bool resizable, double timeout_seconds)
    : Dialogue_window(look_and_feel.dialogue_width, look_and_feel.dialogue_height, title, resizable, timeout_seconds)
{
}

Dialogue_window::Dialogue_window(int lines, std::u8string_view title, bool resizable, double timeout_seconds)
    : Dialogue_window(look_and_feel.dialogue_width, lines * look_and_feel.line_step, title, resizable,
                      timeout_seconds)
{
}

void Dialogue_window::recalc_inner() { inner = look_and_feel.inner_area_of(this); }

void Dialogue_window::fit_to_form()
{
  int right = 0;
  int bottom = 0;
  int top = h();
  for (int i = 0; i < children(); ++i) {
    auto const& child = *this->child(i);
    // The hidden resize area is no part of the form.
    if (!child.visible() || child.w() == 0 || child.h() == 0) continue;
    right = std::max(right, child.x() + child.w());
    bottom = std::max(bottom, child.y() + child.h());
    // Starts from the window's height, so the first visible child replaces it.
    top = std::min(top, child.y());
  }
  if (right == 0) return;
  // Without a resizable widget FLTK moves nothing when the window changes.
  auto* const area = resizable();
  resizable(nullptr);
  // The room above the form is repeated below it: a first widget at y 12 and a lowest edge at 200
  // give a height of 212.
  size(right + look_and_feel.margin_x, bottom + top);
  if (area && area != this) area->position(w(), h());
  resizable(area);
  // FLTK remembers the children's sizes for later resizing; these must be taken anew from the
  // changed window.
  init_sizes();
  recalc_inner();
}

void add_lower_right_resize_area_to_group(gsl::not_null<Fl_Group*> group)
{
  auto const own = internal::own_area_of(*group);
  auto* const remembered = Fl_Group::current();
  group->begin();
  auto const area = add_widget<Fl_Box>(own.x + own.w, own.y + own.h, 0, 0);
  // Not end(), which would make the group's parent current instead of the group open before.
  Fl_Group::current(remembered);
  area->hide();
  group->resizable(area.get());
}

void add_lower_right_resize_area()
{
  auto* const group = Fl_Group::current();
  oops::precondition(group != nullptr, "add_lower_right_resize_area", "Fl_Group::current() != nullptr");
  add_lower_right_resize_area_to_group(group);
}

}  // namespace quorix
