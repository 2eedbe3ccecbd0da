// What the tests of the report views share: a view built in a window of the
// main window's view size, a double click on a grid's row as the mouse
// gives it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace report_view_test {

using namespace quorix;

class Report_view_test : public test_support::Gui_test {
protected:
  // The view, made by make() inside a window the size of the main window's
  // view area, shown.
  template <typename View, typename Make>
  View& view(Make make)
  {
    auto& window = make_window<Fl_Window>(look_and_feel.panel_width, look_and_feel.panel_height, "Ravnbok");
    View* const made = make();
    window.end();
    window.resizable(made);
    show(window);
    return *made;
  }

  // A left click, or a double click, in the middle of the row's first cell.
  static void click_row(Expanding_input_table& table, long row, bool twice = false)
  {
    auto const cell = table.cell_position_and_size(row, 0);
    auto* const window = table.window();
    Fl::e_x = cell.x + cell.w / 2;
    Fl::e_y = cell.y + cell.h / 2;
    Fl::e_x_root = window->x() + Fl::e_x;
    Fl::e_y_root = window->y() + Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_is_click = 1;
    for (int clicks = 0; clicks <= (twice ? 1 : 0); ++clicks) {
      Fl::e_clicks = clicks;
      Fl::e_state = FL_BUTTON1;
      Fl::handle(FL_PUSH, window);
      Fl::e_state = 0;
      Fl::handle(FL_RELEASE, window);
    }
    Fl::e_clicks = 0;
    pump();
  }

  static void double_click(Expanding_input_table& table, long row) { click_row(table, row, true); }

  // A check box changed as a click changes it.
  static void tick(Fl_Button& box, bool on)
  {
    box.value(on ? 1 : 0);
    box.do_callback();
    pump();
  }
};

}  // namespace report_view_test
