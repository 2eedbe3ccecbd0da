// The base of every view of the main window. A view lays out its widgets
// inside `inner` and lives only while it is shown; one that can be printed
// overrides print(). A view with a strip of controls under its grid hands
// it to place_controls_below: the grid, the view's resizable widget, then
// takes what height the controls leave at the view's width.
#pragma once

#include <string>

#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"

namespace quorix {

class composer;
class Control_rows;

class Panel : public Tab_corrected_group {
public:
  Panel(int x, int y, int w, int h);
  // At the current group's top left, of the look and feel's panel size.
  Panel();

  virtual void print() const {}

  // The parent's size; the panel stays where it is.
  void resize_to_fit_parent();

  void place_controls_below(Control_rows* rows);
  void resize(int x, int y, int w, int h) override;

  // The least size at which every control is whole, no narrower than
  // asked: the controls as narrow as the widest of them allows, and the
  // grid as high as its least.
  struct Size {
    int w = 0;
    int h = 0;
  };
  Size least_size(int no_narrower_than = 0);

  void set_window_title(std::u8string const& text);
  void set_window_title(composer const& text);

  Area inner;

protected:
  // A grid's headings and a few of its rows; more where the grid shares
  // its part with more (the daybook's balances).
  int least_body_height;

private:
  Control_rows* controls = nullptr;
};

}  // namespace quorix
