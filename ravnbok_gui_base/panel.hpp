// The base of every view of the main window. A view lays out its widgets
// inside `inner` and lives only while it is shown; one that can be printed
// overrides print().
#pragma once

#include <string>

#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"

namespace quorix {

class composer;

class Panel : public Tab_corrected_group {
public:
  Panel(int x, int y, int w, int h);
  // At the current group's top left, of the look and feel's panel size.
  Panel();

  virtual void print() const {}

  // The parent's size; the panel stays where it is.
  void resize_to_fit_parent();

  void set_window_title(std::u8string const& text);
  void set_window_title(composer const& text);

  Area inner;
};

}  // namespace quorix
