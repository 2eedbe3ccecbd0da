/*
 * Fl_Group gets each event first; only a Tab press that it declines makes the children be offered
 * the focus from the opposite end, passing over those that refuse it.
 */
#include "ravnbok_gui_base/tab_corrected_group.hpp"

#include <FL/Fl.H>

namespace quorix {

Tab_corrected_group::Tab_corrected_group(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {}

int Tab_corrected_group::handle(int event)
{
  if (event != FL_KEYDOWN || Fl::event_key() != FL_Tab) return Fl_Group::handle(event);
  if (Fl_Group::handle(event)) return 1;
  bool const backward = Fl::event_state(FL_SHIFT) != 0;
  int const n = children();
  for (int i = 0; i < n; ++i)
    if (child(backward ? n - 1 - i : i)->take_focus()) return 1;
  return 0;
}

}  // namespace quorix
