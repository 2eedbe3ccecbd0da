// The strip of a view's controls: its buttons, check boxes, fields and help
// lines stand in the lines they were built in. Where the strip is too
// narrow for a line, its controls first give up what they have beyond
// their labels, each the same share, and where that is not enough the line
// goes on below, so that no control is cut at the window's edge. Controls
// kept together (a field and its label) move to the next line as one, and
// no control is narrower than its label.
#pragma once

#include <utility>
#include <vector>

#include <FL/Fl_Group.H>

namespace quorix {

class Control_rows : public Fl_Group {
public:
  Control_rows(int x, int y, int w, int h);

  // The controls from first to last, in the order built, stay on one line
  // while the strip has room for them together.
  void keep_together(Fl_Widget const* first, Fl_Widget const* last);
  // The control takes the rest of its line, and its label at the least.
  void stretch(Fl_Widget const* widget);

  // How high the controls stand at this width, margins included.
  int height_for(int width);
  // The width of the widest control at its narrowest, with the margins:
  // below it a control is cut.
  int least_width();

  // Lays the controls out at the new width.
  void resize(int x, int y, int w, int h) override;

private:
  struct Control {
    Fl_Widget* widget = nullptr;
    int built_y = 0;
    int built_w = 0;
    int h = 0;
    int label_w = 0;
    int w = 0;  // as laid out, before a stretch
    bool after_previous = false;  // kept on the line of the one before
    bool stretches = false;
  };
  static bool shown(Control const& control);
  // As narrow as the control may be: its label's width, or as built.
  static int least_of(Control const& control);
  void take_in_new_controls();
  // The height the controls take; moves them there when asked to.
  int lay_out(int x, int y, int width, bool move);

  std::vector<Control> controls;
  std::vector<std::pair<Fl_Widget const*, Fl_Widget const*>> kept_together;
  std::vector<Fl_Widget const*> stretching;
};

// The width a widget needs to show its label whole: the label's, and the
// room the box and a check box's mark take. 0 for a widget without a label
// drawn inside its box.
int width_for_label(Fl_Widget const& widget);

}  // namespace quorix
