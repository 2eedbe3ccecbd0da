// A window with one table of four columns (a flexible text, an amount, a
// date and a note that has no editor), whose hooks record what the table
// tells them, for the tests of the table widget.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace test_support {

// Keeps every call to these hooks in order, for a test to compare or clear. Drawing is still
// passed on to the real table, so what appears on the screen is unchanged.
class Recording_table : public quorix::Expanding_input_table {
public:
  using Expanding_input_table::Expanding_input_table;

  void cell_was_edited(long row, long column) override { edited.push_back({row, column}); }
  void updated() override { ++updates; }
  void resulting_cursor_position(long row, long column) override { cursor_reports.push_back({row, column}); }
  void file_drop(std::vector<std::filesystem::path>&& files) override { drops.push_back(std::move(files)); }
  // The answer is set by the test, which thereby chooses whether the table claims to handle
  // printing itself.
  bool local_print_handler() override { return prints_itself; }
  // Draws the whole table at once into what FLTK draws into now.
  void draw_whole()
  {
    // FLTK's draw() may repaint only what is marked as damaged, so everything is marked first.
    damage(FL_DAMAGE_ALL);
    draw();
  }
  void draw_cell(TableContext context, int row, int column, int x, int y, int w, int h) override
  {
    // FLTK calls this for headers and for the start and end of a page too; only data cells are
    // recorded.
    if (context == CONTEXT_CELL) drawn.push_back({row, column});
    Expanding_input_table::draw_cell(context, row, column, x, y, w, h);
  }

  std::vector<quorix::rc_pair> edited;
  int updates = 0;
  std::vector<quorix::rc_pair> cursor_reports;
  std::vector<std::vector<std::filesystem::path>> drops;
  bool prints_itself = false;
  std::vector<quorix::rc_pair> drawn;
};

class Table_test : public Gui_test {
protected:
  using Style = quorix::Expanding_input_table::Style;

  Fl_Window& window = make_window<Fl_Window>(640, 400, "Tabel");
  // Null until make_table has run, and the helpers below use it unchecked. A second call points it
  // at the newer table.
  Recording_table* table = nullptr;

  void TearDown() override
  {
    // Leaves no group current before the windows are torn down, so that later widgets do not join
    // one that is gone.
    Fl_Group::current(nullptr);
    Gui_test::TearDown();
  }

  // Rows of "tekst r", r + ",5" and 2024-01-(r + 1), without a note.
  Recording_table& make_table(Style style, long rows = 3, int x = 10, int y = 10, int w = 620, int h = 300)
  {
    using namespace quorix;
    window.begin();
    table = quorix::add_widget<Recording_table>(x, y, w, h, 4, style).get();
    table->col_header(1);
    table->row_header(1);
    table->col_resize(1);
    table->col_resize_min(20);
    // These three become the editors of columns 0 to 2; the note column gets nullptr.
    auto* const text = quorix::add_widget<any_input_field>().get();
    auto* const amount = quorix::add_widget<interpreted_input_field<Money>>().get();
    auto* const date = quorix::add_widget<interpreted_input_field<Simple_date>>().get();
    table->set_column_data(0, u8"Tekst", u8"", FL_ALIGN_LEFT, -20, text, 0);
    table->set_column_data(1, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, amount, 0);
    table->set_column_data(2, u8"Dato", u8"", FL_ALIGN_LEFT, 10, date, 0);
    table->set_column_data(3, u8"Note", u8"", FL_ALIGN_LEFT, 8, nullptr, 0);
    window.end();
    for (long r = 0; r < rows; ++r) {
      // Row 0 is "tekst 0", "0,5", "2024-01-01" and row 9 ends in "2024-01-10". From row 31 on the
      // third text is no longer a real date.
      auto const n = std::to_string(r);
      table->add_row({u8"tekst " + string_to_u8string(n), string_to_u8string(n) + u8",5",
                      u8"2024-01-" + string_to_u8string(r < 9 ? "0" + std::to_string(r + 1) : std::to_string(r + 1))});
    }
    // Filling the table counts as a change, so the mark is cleared and tests begin with an
    // unchanged table.
    table->clear_data_changed();
    return *table;
  }

  void show_table()
  {
    show(window);
    // FLTK gives the focus only to a visible widget, so the window is shown first.
    table->take_focus();
    pump();
  }

  // Reads the same cell as stored() below; the two differ only in the last argument to
  // get_canonical.
  std::string text(long r, long c) const { return quorix::u8string_to_string(table->get_canonical(r, c, false)); }
  std::string stored(long r, long c) const { return quorix::u8string_to_string(table->get_canonical(r, c, true)); }
  std::string selection() const { return table->get_selected_area().to_string(); }

  int key(int k, int state = 0, std::string_view typed = {}) { return press_key(window, k, state, typed); }
  // Sends one key press per byte, so it suits ASCII only; an ø would arrive as two broken halves.
  // Use key() with the whole letter for that.
  void type(std::string_view typed)
  {
    for (char c : typed) press_key(window, static_cast<unsigned char>(c), 0, std::string(1, c));
  }

  // The middle of a cell, in window coordinates.
  void click_cell(long r, long c, int button = FL_LEFT_MOUSE, int clicks = 0, int state = 0)
  {
    // Asked for at each click, since scrolling or resizing moves the cell.
    auto const p = table->cell_position_and_size(r, c);
    click_at(p.x + p.w / 2, p.y + p.h / 2, button, clicks, state);
  }
  void click_at(int x, int y, int button = FL_LEFT_MOUSE, int clicks = 0, int state = 0)
  {
    push_and_release(window, x, y, button, clicks, state);
    pump();
  }
};

}  // namespace test_support
