// A group in which Tab wraps around: Tab on the last widget that takes the
// focus goes to the first, Shift+Tab on the first to the last, instead of
// leaving the group.
#pragma once

#include <FL/Fl_Group.H>

namespace quorix {

class Tab_corrected_group : public Fl_Group {
public:
  Tab_corrected_group(int x, int y, int w, int h);

  int handle(int event) override;
};

}  // namespace quorix
