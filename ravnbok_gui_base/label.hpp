// Text boxes of forms: Label, left-aligned inside its box and clipped;
// White_label, drawn like an input field; Active_label, which shows a key
// hint such as "F11: vis tilsvarende ERST-konti" and runs its action when
// that key is pressed anywhere in the window. Labels ignore the mouse.
#pragma once

#include <functional>
#include <string>

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>

namespace quorix {

inline constexpr Fl_Align default_label_align = FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP;

class Label : public Fl_Box {
public:
  Label(int x, int y, int w, int h, std::u8string const& text = {}, Fl_Align align = default_label_align);

  // An empty text clears the label.
  void set_value(std::u8string const& text);
  void reset();
};

class White_label : public Label {
public:
  White_label(int x, int y, int w, int h, std::u8string const& text = {}, Fl_Align align = default_label_align);
};

class Active_label : public Label {
public:
  Active_label(int x, int y, int w, int h, std::u8string const& text, std::function<void()>* action, int shortcut,
               Fl_Align align = default_label_align);
  Active_label(int x, int y, int w, int h, std::u8string const& text, Fl_Align align = default_label_align,
               int shortcut = 0);
  // The label keeps its own copy of the action.
  Active_label(int x, int y, int w, int h, std::u8string const& text, std::function<void()> action, int shortcut,
               Fl_Align align = default_label_align);

  int handle(int event) override;
  int shortcut() const { return shortcut_key; }

private:
  std::function<void()> own_action;
  int shortcut_key = 0;
};

}  // namespace quorix
