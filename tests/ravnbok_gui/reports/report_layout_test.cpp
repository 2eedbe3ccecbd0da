// The report views and dialogues at the normal and the largest zoom:
// nothing outside its group, overlapping or clipped, and a screenshot of
// each to look at.
#include <deque>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "ravnbok_gui/reports/account_sheet_panel.hpp"
#include "ravnbok_gui/reports/account_sheet_table.hpp"
#include "ravnbok_gui/reports/balance_panel.hpp"
#include "ravnbok_gui/reports/erst_report_dialogue.hpp"
#include "ravnbok_gui/reports/erst_reporting_table.hpp"
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/reports/report_view_test.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;
using report_test::posting;

namespace {

// Long account names and amounts in the millions put the columns under pressure. 6000 has no ERST
// number, which the ERST report accepts because the account has no postings.
Book const& book()
{
  static Book const b = report_test::book_of(
      report_test::chart("1000;RESULTAT;t\n"
                         "1010;Salg af varer og ydelser i Danmark;i;;;;;1010\n"
                         "1190;Resultat;si;;;1000\n"
                         "5820;Bank, driftskonto i Østjysk Bank;a;;;;;6480\n"
                         "6000;Skyldig moms;p\n"),
      {
          posting("1", "2024-01-10", "1010", "-1.000.000,00", "Salg januar, faktura 1001-1043"),
          posting("1", "2024-01-10", "5820", "1.000.000,00", "Salg januar, faktura 1001-1043"),
      });
  return b;
}

// The parameter is the zoom factor, so each TEST_P below runs once for every value in the suite at
// the end.
class Report_layout_test : public report_view_test::Report_view_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Report_view_test::SetUp();
    // Set before a test builds its views, so that they are laid out at the zoom under test.
    test_support::use_program_look_and_feel(GetParam());
  }

  // Only what fits the virtual screen can be photographed.
  static void photograph(Fl_Window& window, std::string const& name)
  {
    // Moved to the corner first so that as much as possible is on the screen; pump lets the move
    // take effect before the picture is taken. A window too large for the screen is passed over
    // without failing the test.
    window.position(0, 0);
    pump();
    if (window.w() <= Fl::w() && window.h() <= Fl::h()) screenshot(window, name);
  }

  // A deque leaves references to its elements valid when more are added at the end, so a test can
  // hold on to one context while adding the next. As members they last for the whole test.
  std::deque<Account_sheet_panel_context> sheets;
  std::deque<Balance_table_context> balances;
};

}  // namespace

TEST_P(Report_layout_test, AccountSheetViewFitsAndShowsEverything)
{
  auto& context = sheets.emplace_back();
  context.account = Account_number(5820);
  // A comparison account together with signed amounts, so the layout is checked with the optional
  // parts switched on.
  context.use_compare_account = context.signed_amounts = true;
  context.compare_account = Account_number(1010);
  auto& panel = view<Account_sheet_panel>([&] { return new Account_sheet_panel(book(), {}, context); });
  shell_test::expect_laid_out(panel);
  photograph(*panel.window(), "account-sheet");
}

// The posting stamps were cut at the window's edge, a long user name,
// address and machine name even at the normal text size; then one text of
// 217 characters pushed the amounts and the posting numbers off the
// window: the numbers, dates and amounts are whole on the window, and the
// text and the stamps share the rest, the shorter whole, in either amount
// layout.
TEST_P(Report_layout_test, AccountSheetShowsItsAmountsAndSharesTheRestBetweenTextsAndStamps)
{
  // The length is counted in bytes, where ø takes two. The text has 67 and each addition 28, so
  // six additions give 235, cut back to 217. The cut falls after "varme", not inside a two-byte
  // letter.
  std::string long_text = "Husleje for kontor, lager og mødelokale i kvartalet april til juni";
  while (long_text.size() < 217) long_text += " med varme, el og rengøring";
  long_text.resize(217);
  // Static, so it is built once and serves both zoom runs. Short texts meet a long stamp here: the
  // last argument holds time, user name, address and machine name, separated by bars.
  static Book const stamped = report_test::book_of(
      report_test::chart("1000;RESULTAT;t\n"
                         "1150;Fremmed arbejde og underleverandører;o\n"
                         "1190;Resultat;si;;;1000\n"
                         "5820;Bank;a\n"),
      {
          posting("33328", "2024-01-10", "1150", "12.500,00", "Salg faktura 33328"),
          posting("33328", "2024-01-10", "5820", "-12.500,00", "Salg faktura 33328"),
          posting("33329", "2024-01-11", "1150", "800,00", "Fremmed arbejde, faktura 9 fra Ravn & Søn"),
          posting("33329", "2024-01-11", "5820", "-800,00", "Fremmed arbejde, faktura 9 fra Ravn & Søn"),
      },
      {}, {},
      u8"2024-12-31T10:00:00Z|bogholder.mortensen|bogholder.mortensen@revisionskontoret-ravn.dk|regnskabsmaskinen");
  // The opposite case: a short stamp beside the 217-byte text and amounts of a million. Being
  // static it keeps the text of the first run, which is the same in every run.
  static Book const long_texts = report_test::book_of(
      report_test::chart("1000;RESULTAT;t\n"
                         "1150;Husleje;o\n"
                         "1190;Resultat;si;;;1000\n"
                         "5820;Bank;a\n"),
      {
          posting("33328", "2024-01-10", "1150", "12.500,00", "Salg faktura 33328"),
          posting("33328", "2024-01-10", "5820", "-12.500,00", "Salg faktura 33328"),
          posting("33329", "2024-01-11", "1150", "1.000.000,00", long_text),
          posting("33329", "2024-01-11", "5820", "-1.000.000,00", long_text),
      },
      {}, {}, u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac");
  // Two books and two amount layouts make four views, each with a context of its own.
  for (auto const* book : {&stamped, &long_texts}) {
    for (bool const signed_amounts : {false, true}) {
      SCOPED_TRACE(signed_amounts);
      auto& context = sheets.emplace_back();
      context.account = Account_number(5820);
      context.signed_amounts = signed_amounts;
      auto& panel = view<Account_sheet_panel>([&] { return new Account_sheet_panel(*book, {}, context); });
      auto& table = *panel.get_table();
      // Account 5820 has one posting in each of the two vouchers. The test stops here if they are
      // missing, as the width check needs rows to measure.
      ASSERT_EQ(table.rows(), 2);
      shell_test::expect_columns_shared(table);
      std::string const name = book == &stamped ? "account-sheet-long-stamps" : "account-sheet-long-text";
      photograph(*panel.window(), name + (signed_amounts ? "-signed" : ""));
    }
  }
}

TEST_P(Report_layout_test, PrintAccountSheetsDialogueFitsAndShowsEverything)
{
  when_shown("Udskriv kontokort", [](Fl_Window& window) {
    shell_test::expect_laid_out(window);
    shell_test::expect_inside_main_window(window);
    photograph(window, "print-account-sheets");
    // Hiding the window ends the dialogue; without it run_dialogue would not return.
    window.hide();
  });
  run_dialogue<Print_account_sheets_dialogue>(book(), u8"Udskriv kontokort");
}

TEST_P(Report_layout_test, BalanceViewFitsAndShowsEverything)
{
  // The context is left at its defaults, so this is the balance as it first opens.
  auto& context = balances.emplace_back();
  auto& panel = view<Balance_panel>([&] { return new Balance_panel(book(), {}, context); });
  shell_test::expect_laid_out(panel);
  photograph(*panel.window(), "balance");
}

TEST_P(Report_layout_test, ERSTReportDialogueFitsAndShowsEverything)
{
  // The records below are asked for without a chart argument, so the standard ERST chart has to be
  // read first.
  ERST_layout::read(std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv");
  auto const records = erst_report_records(book(), book().get_date_from(), book().get_date_to());
  when_shown("ERST format", [](Fl_Window& window) {
    shell_test::expect_laid_out(window);
    shell_test::expect_inside_main_window(window);
    photograph(window, "erst-report");
    window.hide();
  });
  run_dialogue<ERST_report_dialogue>(book(), u8"ERST format", records);
}

// The ERST lines' names ran under the next column ("Andre anlæg,
// driftsmateriel og inventar, bogf…"): both name columns show their names
// whole, at either text size.
TEST_P(Report_layout_test, ERSTReportShowsTheNamesWhole)
{
  // Long names on both sides: the book's own account names and the ERST names of the lines they
  // map to.
  static Book const long_names = report_test::book_of(
      report_test::chart("1000;RESULTAT;t\n"
                         "1010;Salg af varer og ydelser i Danmark og til udlandet;i;;;;;1010\n"
                         "1190;Resultat;si;;;1000\n"
                         "5100;Driftsmidler og inventar, kostpris;a;;;;;5570\n"
                         "5820;Bank;a;;;;;6480\n"),
      {
          posting("1", "2024-01-10", "1010", "-1.000,00", "Salg"),
          posting("1", "2024-01-10", "5820", "1.000,00", "Salg"),
          posting("2", "2024-02-10", "5100", "400,00", "Reol"),
          posting("2", "2024-02-10", "5820", "-400,00", "Reol"),
      });
  ERST_layout::read(std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv");
  auto const records = erst_report_records(long_names, long_names.get_date_from(), long_names.get_date_to());
  when_shown("ERST format", [](Fl_Window& window) {
    // The cast to a reference throws if the window is of another type, rather than going on with a
    // null pointer.
    auto& table = *dynamic_cast<ERST_report_dialogue&>(window).get_table();
    // fl_width measures in FLTK's current font, so the table's font has to be selected before the
    // loop.
    look_and_feel.font_select();
    int const margin = Expanding_input_table::cell_text_margin();
    for (long r = 0; r < table.rows(); ++r)
      for (long c = 0; c < table.columns(); ++c) {
        auto const text = table.get_canonical(r, c, true);
        // Every cell is measured, not just the names, against the column width less the margin on
        // both sides. EXPECT lets the loop go on, so one run lists all the cells that are too
        // wide.
        EXPECT_LE(fl_width(as_charptr(text.c_str())), table.col_width(static_cast<int>(c)) - 2 * margin)
            << "row " << r << ", column " << c << ": " << u8string_to_string(text);
      }
    photograph(window, "erst-long-names");
    window.hide();
  });
  run_dialogue<ERST_report_dialogue>(long_names, u8"ERST format", records);
}

// 1.0 is the normal size and 1.4 the largest; a view that fits at one may still be cut at the
// other.
INSTANTIATE_TEST_SUITE_P(Zoom, Report_layout_test, testing::Values(1.0, 1.4));
