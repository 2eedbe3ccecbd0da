/*
 * Makes an FLTK group with a lower right area for resizing.
 */
#include "ravnbok_gui_base/button_group.hpp"

#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {

Button_group::Button_group(int x, int y, int w, int h) : Fl_Group(x, y, w, h) { add_lower_right_resize_area(); }

}  // namespace quorix
