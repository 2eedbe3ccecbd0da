#include "ravnbok_gui_base/erst_account_selection_table.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui_base/erst_account_number_input_field.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Erst_selection_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    ERST_layout::read(std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv");
  }

  Fl_Window& window = make_window<Fl_Window>(700, 400, "ERST");

  ERST_account_selection_table& make_table(ERST_number start)
  {
    window.begin();
    auto& table = *add_widget<ERST_account_selection_table>(10, 10, 680, 380,
                                                            ERST_account_selection_table::parameter_type{start});
    window.end();
    return table;
  }

  static std::string text(ERST_account_selection_table const& table, long r, long c)
  {
    return u8string_to_string(table.get_canonical(r, c, true));
  }
};

TEST_F(Erst_selection_test, EveryLineIsListedAndTheCursorStartsOnTheLineOrTheNextOne)
{
  auto const& lines = ERST_layout::get().cget_account_descriptions();
  struct Case {
    long start;
    std::string line;
    bool pick;
  };
  // 1000 is a heading, 1011 is no line, 9999 lies beyond the last.
  Case const cases[] = {{0, "1000", false}, {1000, "1000", false}, {1010, "1010", true},
                        {1011, "1050", true}, {9999, "1000", false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.start);
    auto& table = make_table(c.start ? ERST_number(c.start) : ERST_number());
    ASSERT_EQ(table.rows(), static_cast<long>(lines.size()));
    auto const row = table.get_cursor_position().row;
    EXPECT_EQ(text(table, row, 0), c.line);
    EXPECT_EQ(table.has_result(), c.pick);
    EXPECT_EQ(table.get_result().to_string(), c.pick ? c.line : "");
    auto* gone = &table;
    remove_widget(&window, &gone);
  }
  auto& table = make_table(ERST_number());
  EXPECT_EQ(text(table, 0, 1), "Overskrift");
  EXPECT_EQ(text(table, 0, 2), "RESULTATOPGØRELSE");
  EXPECT_EQ(text(table, 2, 1), "");
}

TEST_F(Erst_selection_test, HeadingsAreDrawnInTheirOwnColours)
{
  auto& table = make_table(ERST_number(1010));
  show(window);
  table.take_focus();
  auto const pixel = [&](long r, long c) {
    auto const p = table.cell_position_and_size(r, c);
    auto const rgb = test_support::shown_pixel(window, p.x + 1, p.y + 1);
    return Colour{rgb[0], rgb[1], rgb[2]};
  };
  auto const& colours = look_and_feel.colours;
  screenshot(window, "erst-table");
  // The numbers and the tags whole and no wider, where the names have the
  // rest: the tags' column was 16 digits wide for "Overskrift".
  for (long const c : {0L, 1L}) {
    SCOPED_TRACE(c);
    int need = Expanding_input_table::cell_width_for(c == 0 ? u8"konto" : u8"type");
    for (long r = 0; r < table.rows(); ++r)
      need = std::max(need, Expanding_input_table::cell_width_for(table.get_canonical(r, c, true)));
    EXPECT_NEAR(table.col_width(static_cast<int>(c)), need, 1);
  }
  EXPECT_EQ(pixel(0, 2), colours.inactive.background);
  EXPECT_EQ(pixel(2, 2), colours.cursor.background);
  EXPECT_EQ(pixel(3, 2), colours.normal.background);
  press_key(window, FL_Up);
  EXPECT_EQ(pixel(1, 2), colours.inactive_cursor.background);
  EXPECT_FALSE(table.has_result());
}

// The field opens the list on its own number; Enter on a heading keeps the
// list open, Escape keeps the field's text. Enter on a heading once left the
// focus on the OK button, and the next arrow key moved no cursor.
TEST_F(Erst_selection_test, TheFieldTakesAPickedLineAndKeepsItsTextOnCancel)
{
  int notified = 0;
  std::function<void()> action = [&notified] { ++notified; };
  window.begin();
  auto& field = *add_widget<erst_account_number_input_field>(10, 10, 300, 25, u8"Vælg ERST-konto", &action);
  window.end();
  show(window);
  field.set_value(u8"1011");
  bool stayed = false;
  when_shown("Vælg ERST-konto", [&stayed](Fl_Window& w) {
    press_key(w, FL_Up);
    press_key(w, FL_Up);
    press_return(w);
    stayed = w.shown();
    press_key(w, FL_Down);
    press_return(w);
  });
  field.show_selection_window();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(u8string_to_string(field.get_value()), "1010");
  EXPECT_EQ(notified, 1);

  when_shown("Vælg ERST-konto", [](Fl_Window& w) {
    press_key(w, FL_Down);
    press_escape(w);
  });
  field.show_selection_window();
  EXPECT_EQ(u8string_to_string(field.get_value()), "1010");
  EXPECT_EQ(notified, 1);
}

}  // namespace
