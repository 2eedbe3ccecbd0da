// A row of buttons that stays as it is when its window is resized.
#pragma once

#include <FL/Fl_Group.H>

namespace quorix {

class Button_group : public Fl_Group {
public:
  Button_group(int x, int y, int w, int h);
};

}  // namespace quorix
