// A group's rectangle in the coordinates its children are placed in: a
// window's children are placed in the window's own coordinates, so its
// rectangle starts at 0, 0 wherever the window stands on the screen.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix::internal {

inline Area own_area_of(Fl_Group const& group)
{
  bool const window = group.type() >= FL_WINDOW;
  return {window ? 0 : group.x(), window ? 0 : group.y(), group.w(), group.h()};
}

}  // namespace quorix::internal
