// The daybook view and its two dialogues at the normal and the largest
// zoom: nothing outside its window, overlapping or clipped, and a
// screenshot of each to look at.
#include <gtest/gtest.h>

#include <FL/fl_draw.H>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"
#include "ravnbok_gui/daybook/warnings_dialogue.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "tests/ravnbok_gui/daybook/daybook_panel_fixture.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"
#include "tests/ravnbok_gui_base/grid_view_check.hpp"

using namespace quorix;
using namespace quorix::daybook_test;
using test_support::expect_cursor_whole;
using test_support::expect_whole_in_view;
using test_support::scrolls_sideways;

namespace {

std::string const warnings_title = "Ravnbok fandt mulige fejltagelser i kassekladden";

class Daybook_layout_test : public Daybook_panel_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Daybook_panel_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  // The dialogue's form judged and photographed, then closed.
  void look_at(std::string const& title, std::string const& name)
  {
    when_shown(title, [name](Fl_Window& window) {
      window.position(0, 0);
      pump();
      EXPECT_LE(window.w(), look_and_feel.panel_width) << "no wider than the main window";
      shell_test::expect_laid_out(window);
      screenshot(window, name);
      window.hide();
    });
  }

  std::vector<Daybook_entry> const rows{row("20", "2024-04-02", "1000", "U", "", "1.250,00", "5820", "Salg til Ravn & Søn"),
                                        row("21", "2024-04-03", "1100", "R", "400,00", "", "b", "Frokost med kunde")};
};

}  // namespace

TEST_P(Daybook_layout_test, TheViewFitsAndShowsEverything)
{
  book.update_daybook(rows);
  make();
  shell_test::expect_laid_out(*panel);
  screenshot(window(), "view");
}

TEST_P(Daybook_layout_test, AReadOnlyViewShowsItsLabelsInsteadOfButtons)
{
  book.set_read_only(true);
  answer_boxes({press_return_on});
  make();
  shell_test::expect_laid_out(*panel);
  screenshot(window(), "read-only");
}

TEST_P(Daybook_layout_test, TheWarningsAndTheSimulationFitAndShowEverything)
{
  std::ostringstream warnings;
  auto const entries = check_daybook(book, rows, &warnings);
  bool go_on = true;
  look_at(u8string_to_string(Warnings_dialogue::title), "warnings");
  run_dialogue<Warnings_dialogue>(warnings.str(), &go_on);
  EXPECT_FALSE(go_on) << "closing the dialogue is no yes";

  bool commit = false;
  look_at("Ravnbok - Ravn ApS 2024 - Kassekladde posteret", "simulation");
  run_dialogue<Accounting_entries_dialogue>(u8"Ravnbok - Ravn ApS 2024 - Kassekladde posteret", book, entries, &commit);
  EXPECT_FALSE(commit);
}

// At the largest text the account column once cut "1000, Salg af varer og
// ydelser" short while the text column beside it had room, and a date ran
// into the text after it: the columns share the width by what their texts
// need, and a right-aligned text stands at least two blanks apart from the
// left-aligned one after it.
TEST_P(Daybook_layout_test, CellTextsShareTheWidthAndStandApart)
{
  book.update_account(Account_description(std::vector<std::u8string>{
      u8"1000", u8"Salg af varer og ydelser i Danmark", u8"i", u8"s", u8"U", u8"", u8"ja"}));
  // A long name beside a text of the text column's own width: neither may
  // take the other's room.
  auto typed = rows;
  typed[0].text = u8"Salg af konsulentydelser";
  book.update_daybook(typed);
  make();
  auto& grid = table();
  shell_test::expect_columns_shared(grid);

  // The ink of the first row's date and text, along the line through the
  // middle of the row: the widest run of blank pixels between them.
  grid.cursor_to(1, 0);
  pump();
  auto const date = grid.cell_position_and_size(0, 1);
  auto const text = grid.cell_position_and_size(0, 2);
  test_support::Shown_image const shown(window());
  auto const inked = [&](int x) {
    for (int y = date.y + 2; y < date.y + date.h - 2; ++y) {
      auto const p = shown.pixel(x, y);
      if (p[0] + p[1] + p[2] < 3 * 160) return true;
    }
    return false;
  };
  int last_date_ink = date.x + date.w - 1;
  while (last_date_ink > date.x && !inked(last_date_ink)) --last_date_ink;
  int first_text_ink = text.x;
  while (first_text_ink < text.x + text.w && !inked(first_text_ink)) ++first_text_ink;
  // More than a word's space apart: the two read as columns, not as one line.
  EXPECT_GE(first_text_ink - last_date_ink - 1, 2 * fl_width(" "));
  screenshot(window(), "long-account-name");
}

namespace {

// The voucher number, date, VAT code and the amounts, and their headings.
void expect_fixed_columns_whole(Expanding_input_table& table, long row)
{
  for (long c = 0; c < table.cols(); ++c) {
    if (table.is_auto_fit(c)) continue;
    SCOPED_TRACE("column " + std::to_string(c));
    expect_whole_in_view(table, {row, c, rc_pair::cell});
    expect_whole_in_view(table, {0, c, rc_pair::column_header});
  }
}

// The standard chart's long names, three rows against the bank: the grid
// was some 30 pixels wider than its window, a book opened again cut
// "bank/kasse" at the window's edge, and Tab onto a new row, F10 and the
// arrows left the cursor's cell half off the window.
class Daybook_standard_chart_test : public Daybook_layout_test {
protected:
  void SetUp() override
  {
    Daybook_layout_test::SetUp();
    auto const resources = std::filesystem::path(RAVNBOK_RESOURCES);
    std::ifstream chart(resources / "kontoplaner" / "Mindre virksomhed med moms.csv");
    test_book.book = Book(test_book.user_files, test_book.general, test_book.temporary, u8"Standard 2024",
                          Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), Layout(chart),
                          Vat_codes(resources / "momskoder.csv"), {}, {}, {}, {}, {}, {});
  }

  // The number as the grid proposes it, then the row's cells, each left
  // with Tab.
  void type_row(std::string const& date, std::string const& text, std::string const& account, std::string const& debit)
  {
    press_tab(window());
    type(date);
    type(text);
    type(account);
    press_tab(window());
    type(debit);
    press_tab(window());
    type("5310");
  }

  std::vector<Daybook_entry> const three_rows{
      row("1", "2024-01-05", "1250", "K", "1.000,00", "", "5310", "Underleverandør, januar"),
      row("2", "2024-01-06", "1830", "", "500,00", "", "5310", "Kørsel, januar"),
      row("3", "2024-01-07", "1580", "K", "2.000,00", "", "5310", "Revisor, årsregnskab")};
};

}  // namespace

TEST_P(Daybook_standard_chart_test, AnOpenedDaybookShowsItsFixedColumnsWholeAndSharesTheRest)
{
  book.update_daybook(three_rows);
  make();
  auto& grid = table();
  EXPECT_FALSE(scrolls_sideways(grid));
  shell_test::expect_columns_shared(grid);
  for (long r = 0; r < grid.rows(); ++r) expect_fixed_columns_whole(grid, r);
  expect_cursor_whole(grid);
  screenshot(window(), "standard-chart");
}

TEST_P(Daybook_standard_chart_test, TheCursorsCellStaysWholeOnTheWindowAsRowsAreTypedAndPosted)
{
  make();
  auto& grid = table();
  type_row("2024-01-05", "Underleverandør, januar", "1250", "1.000,00");
  type_row("2024-01-06", "Kørsel, januar", "1830", "500,00");
  type_row("2024-01-07", "Revisor, årsregnskab", "1580", "2.000,00");
  // Tab from the last row's bank onto a new row.
  ASSERT_EQ(grid.get_cursor_position(), (rc_pair{3, 0}));
  EXPECT_EQ(cell_text(2, 3), "1580");
  EXPECT_EQ(cell_text(3, 0), "4");
  EXPECT_FALSE(scrolls_sideways(grid));
  shell_test::expect_columns_shared(grid);
  expect_cursor_whole(grid);
  expect_fixed_columns_whole(grid, 3);
  screenshot(window(), "typed");

  // Back on the last row's bank, then F10: the empty grid shows its new
  // row's number from the first column on.
  press_key(window(), FL_Up);
  press_key(window(), FL_End);
  ASSERT_EQ(grid.get_cursor_position(), (rc_pair{2, 7}));
  expect_cursor_whole(grid);
  when_shown(warnings_title, [](Fl_Window& dialogue) {
    auto const accept = u8string_to_string(Warnings_dialogue::accept_label);
    click(*shell_test::labelled(dynamic_cast<Fl_Group&>(dialogue), accept));
  });
  answer_boxes({[](Fl_Window& box) { click(*dynamic_cast<Choice_dialogue&>(box).second_button()); }});
  press_key(window(), FL_F + 10);
  ASSERT_TRUE(book.cget_daybook().empty()) << testing::PrintToString(boxes);
  ASSERT_EQ(grid.rows(), 1);
  pump();
  EXPECT_EQ(cell_text(0, 0), "4");
  expect_cursor_whole(grid);
  expect_fixed_columns_whole(grid, 0);
  // Nothing typed yet: the text and the two accounts share alike.
  EXPECT_EQ(grid.col_width(2), grid.col_width(3));
  EXPECT_EQ(grid.col_width(3), grid.col_width(7));
  screenshot(window(), "posted");
}

// A name typed into an account cell shows whole in its editor, over the
// cells beside it; left, the cell shows the account, its name cut with the
// mark where the columns cannot show it whole.
TEST_P(Daybook_standard_chart_test, ALongNameTypedShowsWholeInItsEditor)
{
  book.update_daybook(three_rows);
  make();
  auto& grid = table();
  grid.cursor_to(3, 3);
  std::string const name = "Fremmed arbejde og underleverandører";
  for (std::size_t i = 0; i < name.size();) {
    auto const c = static_cast<unsigned char>(name[i]);
    std::size_t const length = c < 0x80 ? 1 : 2;
    press_key(window(), c < 0x80 ? c : 0, 0, name.substr(i, length));
    i += length;
  }
  pump();
  ASSERT_TRUE(grid.editing());
  auto const area = test_support::cells_area(grid);
  auto const editor = grid.get_editor_position();
  auto const cell = grid.cell_position_and_size(3, 3);
  EXPECT_GE(editor.w, grid.get_current_input_field()->width_for_value());
  EXPECT_LE(editor.x, cell.x);
  EXPECT_GE(editor.x, area.left);
  EXPECT_LE(editor.x + editor.w, area.right);
  screenshot(window(), "typing-a-name");
  press_tab(window());
  EXPECT_EQ(cell_text(3, 3), "1250");
  shell_test::expect_columns_shared(grid);
  expect_cursor_whole(grid);
}

// The text and account columns follow what is typed, and what is taken
// away: a longer text widens its column, and once it is gone again the
// columns are as a fresh view of the same rows gives them.
TEST_P(Daybook_standard_chart_test, TheColumnsFollowWhatIsTypedAndTakenAway)
{
  book.update_daybook(three_rows);
  make();
  auto const widths = [this] {
    std::vector<int> all;
    for (int c = 0; c < 8; ++c) all.push_back(table().col_width(c));
    return all;
  };
  // The grid's rows stored and shown in a new view.
  auto const fresh_widths = [&] {
    panel->save();
    make();
    return widths();
  };
  auto const opened = widths();
  table().cursor_to(0, 2);
  type("Underleverandør, januar: fundament, murerarbejde og tømrerarbejde i kælderen");
  shell_test::expect_columns_shared(table());
  EXPECT_GT(table().col_width(2), opened[2]) << "the longer text widens its column";
  auto const typed = widths();
  EXPECT_EQ(fresh_widths(), typed);

  table().cursor_to(0, 2);
  type("Underleverandør, januar");
  EXPECT_EQ(widths(), opened) << "the text that widened the column went";

  // The row that names the longest account goes.
  table().cursor_to(0, 0);
  press_key(window(), 'f', FL_COMMAND);
  ASSERT_EQ(cell_text(0, 3), "1830");
  shell_test::expect_columns_shared(table());
  auto const shorter = widths();
  EXPECT_EQ(fresh_widths(), shorter);
}

INSTANTIATE_TEST_SUITE_P(Zoom, Daybook_standard_chart_test, testing::Values(1.0, 1.4));

// The simulated posting cut long account names ("Fremmed arbejde og
// underlever") at either text size: the dialogue grows as wide as its texts
// need, up to the screen's width; there the account names are whole and
// the texts share what the numbers and amounts leave.
TEST_P(Daybook_layout_test, TheSimulationShowsLongNamesWholeAndSharesTheRest)
{
  book.update_account(Account_description(std::vector<std::u8string>{
      u8"1300", u8"Fremmed arbejde og underleverandører", u8"o", u8"", u8"", u8"", u8"ja"}));
  std::u8string long_text = u8"Fremmed arbejde, faktura 9 fra Ravn & Søn i Ærøskøbing";
  while (long_text.size() < 217) long_text += u8", tømrer og maler";
  long_text.resize(217);
  for (auto const& text : {std::u8string(u8"Fremmed arbejde, faktura 9 fra Ravn & Søn i Ærøskøbing"), long_text}) {
    SCOPED_TRACE(text.size());
    std::vector<Accounting_entry> const entries{
        posting("33328", "2024-04-02", "1300", "12.500,00", "Salg faktura 33328"),
        posting("33328", "2024-04-02", "5820", "-12.500,00", "Salg faktura 33328"),
        posting("33329", "2024-04-03", "1300", "800,00", u8string_to_string(text)),
        posting("33329", "2024-04-03", "5820", "-800,00", u8string_to_string(text))};
    bool commit = false;
    when_shown("Ravnbok - Ravn ApS 2024 - Kassekladde posteret", [&text](Fl_Window& window) {
      window.position(0, 0);
      pump();
      int sx = 0, sy = 0, sw = 0, sh = 0;
      Fl::screen_work_area(sx, sy, sw, sh);
      EXPECT_LE(window.w(), sw);
      auto& table = *dynamic_cast<Accounting_entries_dialogue&>(window).get_table();
      shell_test::expect_columns_shared(table);
      look_and_feel.font_select();
      for (long r = 0; r < table.rows(); ++r) {
        auto const name = table.get_display_data(r, 4, false).friendly;
        EXPECT_LE(fl_width(as_charptr(name.c_str())),
                  table.col_width(4) - 2 * Expanding_input_table::cell_text_margin())
            << as_charptr(name.c_str());
      }
      screenshot(window, text.size() < 100 ? "simulation-long-names" : "simulation-long-text");
      window.hide();
    });
    run_dialogue<Accounting_entries_dialogue>(u8"Ravnbok - Ravn ApS 2024 - Kassekladde posteret", book, entries,
                                              &commit);
  }
}

// The simulated posting of eleven lines once showed eight and had to be
// scrolled: it grows to show them all, but never past the screen.
TEST_P(Daybook_layout_test, TheSimulationShowsEveryLineUpToTheScreensHeight)
{
  for (int count : {11, 300}) {
    SCOPED_TRACE(count);
    std::vector<Accounting_entry> entries;
    for (int i = 0; i < count; ++i) {
      auto const voucher = std::to_string(20 + i / 2);
      entries.push_back(i % 2 == 0 ? posting(voucher, "2024-04-02", "1300", "100,00", "Husleje april")
                                   : posting(voucher, "2024-04-02", "5820", "-100,00", "Husleje april"));
    }
    bool commit = false;
    when_shown("Ravnbok - Ravn ApS 2024 - Kassekladde posteret", [count](Fl_Window& window) {
      window.position(0, 0);
      pump();
      int sx = 0, sy = 0, sw = 0, sh = 0;
      Fl::screen_work_area(sx, sy, sw, sh);
      EXPECT_LE(window.h(), sh);
      auto& table = *dynamic_cast<Accounting_entries_dialogue&>(window).get_table();
      int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
      table.visible_cells(r1, r2, c1, c2);
      auto const last = table.cell_position_and_size(r2, 0);
      int const frame_below = Fl::box_dh(table.box()) - Fl::box_dy(table.box());
      bool const last_shown_whole = r2 == count - 1 && last.y + last.h <= table.y() + table.h() - frame_below;
      if (count == 11) {
        EXPECT_TRUE(last_shown_whole) << "rows " << r1 << " to " << r2 << " shown";
        screenshot(window, "simulation-eleven-lines");
      } else {
        EXPECT_EQ(window.h(), sh) << "as high as the screen";
      }
      window.hide();
    });
    run_dialogue<Accounting_entries_dialogue>(u8"Ravnbok - Ravn ApS 2024 - Kassekladde posteret", book, entries,
                                              &commit);
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, Daybook_layout_test, testing::Values(1.0, 1.4));
