#include "ravnbok_gui_base/table_printing.hpp"

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Enumerations.H>

#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/print_dialogue.hpp"
#include "ravnbok_gui_base/printable_table_base.hpp"
#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/ravnbok_gui_base/recording_driver.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

int test_measure(int characters) { return 7 * characters; }

std::vector<Column_layout> columns_of(std::vector<int> const& widths)
{
  std::vector<Column_layout> layouts;
  for (int w : widths) layouts.emplace_back(u8"", u8"", FL_ALIGN_LEFT, w, nullptr, 10);
  return layouts;
}

std::vector<int> fitted(std::vector<int> const& widths, int line_width = 132)
{
  auto layouts = columns_of(widths);
  fit_print_columns(layouts, line_width);
  std::vector<int> result;
  for (auto const& c : layouts) result.push_back(c.width_in_characters);
  return result;
}

long length(std::string const& line) { return utf_convert::ucs_length(string_to_u8string(line)); }

std::string left(std::string const& text, long width) { return text + std::string(width - length(text), ' '); }
std::string right(std::string const& text, long width) { return std::string(width - length(text), ' ') + text; }
std::string repeat(std::string const& text, int n)
{
  std::string result;
  for (int i = 0; i < n; ++i) result += text;
  return result;
}

// Date, a flexible text, an account and an amount: the daybook's shape.
class Journal_table : public Printable_table_base {
public:
  explicit Journal_table(long rows) : Printable_table_base(4, test_measure)
  {
    set_column_data(0, u8"Dato", u8"", FL_ALIGN_LEFT, 10, nullptr, 0);
    set_column_data(1, u8"Tekst", u8"", FL_ALIGN_LEFT, -25, nullptr, 0);
    set_column_data(2, u8"Konto", u8"", FL_ALIGN_RIGHT, 9, nullptr, 0);
    set_column_data(3, u8"Beløb", u8"(debet)", FL_ALIGN_RIGHT, 13, nullptr, 0);
    this->rows(rows);
    for (long r = 0; r < rows; ++r) {
      set_display_data(r, 0, u8"2024-03-" + string_to_u8string(std::to_string(10 + r % 20)));
      set_display_data(r, 1, r == 1 ? string_to_u8string(repeat("ø", 120)) : u8"Husleje æøå ÆØÅ nr. " + to_u8(r));
      set_display_data(r, 2, to_u8(1000 + r));
      set_display_data(r, 3, r == 2 ? u8"12.345.678.901,00" : to_u8(r + 1) + u8".234,50");
    }
  }

private:
  static std::u8string to_u8(long n) { return string_to_u8string(std::to_string(n)); }
};

using Pages = std::vector<std::vector<std::string>>;

Pages print_recorded(Printable_table_base const& table, std::u8string const& closing = {})
{
  print_test::Events events;
  {
    auto printer = print_test::recording_printer(events, 132, 44);
    table.print(*printer, closing);
  }
  return print_test::pages_of(events);
}

std::vector<std::string> split(std::string const& text, char separator)
{
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

std::string rtrim(std::string s)
{
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct Stand_in {
  int asked = 0;
  std::vector<std::u8string> errors;
  std::unique_ptr<Text_printer> printer;
  print_test::Events events;

  Table_print_services services()
  {
    return {[this](int characters, Text_printer::Orientation orientation) {
              ++asked;
              EXPECT_EQ(characters, 132);
              EXPECT_EQ(orientation, Text_printer::landscape);
              return std::move(printer);
            },
            [this](std::u8string const& title, std::u8string const& message) {
              errors.push_back(title + u8"|" + message);
            }};
  }
};

}  // namespace

TEST(Table_printing, FlexibleColumnsFillTheLineRoundRobinFromTheLeft)
{
  struct Case {
    std::vector<int> widths;
    std::vector<int> fitted;
  };
  Case const cases[] = {
      // F = 10 + 13 + 2 * 2 = 27: the flexible column takes the other 105.
      {{10, -25, 13}, {10, 105, 13}},
      // d = 3: the left one gets 2 more, the right one 1.
      {{-25, 75, -25}, {27, 75, 26}},
      // d = -1: taken from the left one.
      {{-20, 89, -20}, {19, 89, 20}},
      // F = 86 + 4 = 90 and d = -8: one from each in turn, ending at 21 and 21.
      {{-25, -25, 86}, {21, 21, 86}},
      // Only columns wider than 5 give.
      {{-5, -40, 100}, {5, 23, 100}},
      {{-30, -30, 118}, {5, 5, 118}},
      {{10, 13}, {10, 13}},
      {{-1}, {132}},
      {{}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.widths));
    EXPECT_EQ(fitted(c.widths), c.fitted);
  }
}

TEST(Table_printing, ATableTooWideForTheLineIsRefused)
{
  for (auto const& widths : {std::vector<int>{-10, -10, 119}, std::vector<int>{100, 31}, std::vector<int>{133}}) {
    SCOPED_TRACE(::testing::PrintToString(widths));
    EXPECT_THROW_MSG(fitted(widths), std::runtime_error, "Intern fejl: kan ikke reducere feltbredde tilstrækkeligt");
  }
  EXPECT_EQ(fitted({-10, -10, 118}), (std::vector<int>{5, 5, 118}));
  EXPECT_EQ(fitted({100, 30}), (std::vector<int>{100, 30}));
}

TEST(Table_printing, EveryLineIsTheFullWidthUnderHeadingsOnEveryPage)
{
  Journal_table table(100);
  table.add_print_heading(u8"Kassekladde for Ærø Å/S");
  table.add_print_heading(u8"Periode 2024");
  auto const pages = print_recorded(table, u8"I alt: æøå");
  // 44 lines a page: 4 heading lines and 40 rows.
  ASSERT_EQ(pages.size(), 3u);
  std::regex const printed_at(R"( {4}\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)");
  // The fixed columns and their spacing take 10 + 9 + 13 + 3 * 2 = 38.
  std::string const column_top = left("Dato", 10) + "  " + left("Tekst", 94) + "  " + right("Konto", 9) + "  " +
                                  right("Beløb", 13);
  std::string const column_bottom = std::string(10 + 2 + 94 + 2 + 9 + 2, ' ') + right("(debet)", 13);
  long row = 0;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(k);
    auto const& page = pages[k];
    EXPECT_EQ(page[0], left("Kassekladde for Ærø Å/S", 109) + right("Side " + std::to_string(k + 1) + " af 3", 23));
    EXPECT_EQ(page[1].substr(0, 109), left("Periode 2024", 109));
    EXPECT_TRUE(std::regex_match(page[1].substr(109), printed_at)) << page[1];
    EXPECT_EQ(page[2], column_top);
    EXPECT_EQ(page[3], column_bottom);
    std::size_t const body_end = k + 1 == pages.size() ? page.size() - 1 : page.size();
    for (std::size_t i = 4; i < body_end; ++i, ++row) {
      SCOPED_TRACE(page[i]);
      EXPECT_EQ(length(page[i]), 132);
    }
  }
  EXPECT_EQ(row, 100);
  EXPECT_EQ(pages.back().back(), "I alt: æøå");
  EXPECT_EQ(pages[0][4],
            "2024-03-10  " + left("Husleje æøå ÆØÅ nr. 0", 94) + "  " + right("1000", 9) + "  " + right("1.234,50", 13));
  // Too long: cut with "..." in the flexible column, hidden by "$" in a fixed one.
  EXPECT_EQ(pages[0][5].substr(12, 91 * 2 + 3), repeat("ø", 91) + "...");
  EXPECT_EQ(pages[0][6].substr(pages[0][6].size() - 13), std::string(13, '$'));
}

TEST(Table_printing, WithoutHeadingsTwoBlankHeadingLinesCarryThePageNumber)
{
  Journal_table table(1);
  auto const pages = print_recorded(table);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 5u);
  EXPECT_EQ(pages[0][0], right("Side 1 af 1", 132));
  EXPECT_EQ(pages[0][1].substr(0, 109), std::string(109, ' '));
}

TEST(Table_printing, AnEmptyTablePrintsNoPageAtAll)
{
  Journal_table table(0);
  table.add_print_heading(u8"Tom");
  EXPECT_TRUE(print_recorded(table).empty());
  EXPECT_EQ(print_recorded(table, u8"slut").size(), 1u);
}

TEST(Table_printing, PrintingFitsACopyOfTheColumns)
{
  Journal_table table(3);
  print_recorded(table);
  EXPECT_EQ(table.get_column_layout(1).width_in_characters, 25);
}

TEST(Table_printing, ThePdfReadsBackAsTheSameLines)
{
  test_support::Temp_dir dir;
  auto const file = dir / "kladde.pdf";
  Journal_table table(60);
  table.add_print_heading(u8"Kassekladde for Ærø Å/S");
  {
    auto printer = Text_printer::get_pdf_text_printer(file, 132, Text_printer::landscape);
    table.print(*printer, u8"I alt: æøå");
  }
  print_test::expect_sound_pdf(file);
  auto const expected = print_recorded(table, u8"I alt: æøå");
  // Read at the pitch of Courier at the size that fits 132 characters to
  // the printable width of 268 mm: 268 / 25.4 * 72 / 132 points.
  auto const text = test_support::run_command("pdftotext -layout -fixed 5.75519 -enc UTF-8 '" + file.string() + "' -");
  auto pages = split(text, '\f');
  while (!pages.empty() && rtrim(pages.back()).find_first_not_of('\n') == std::string::npos) pages.pop_back();
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(k);
    auto const lines = split(pages[k], '\n');
    ASSERT_EQ(lines.size(), expected[k].size());
    // The left margin of 20 mm comes out as ten columns.
    std::string const margin(10, ' ');
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(expected[k][i]);
      ASSERT_EQ(lines[i].substr(0, 10), margin);
      // The time of printing may have moved on between the two printouts.
      auto const read = lines[i].substr(10);
      if (i == 1)
        EXPECT_EQ(read.substr(0, 109), expected[k][i].substr(0, 109));
      else
        EXPECT_EQ(read, rtrim(expected[k][i]));
    }
  }
}

TEST(Table_printing, TheChosenPrinterGetsTheTableAndItsClosingText)
{
  Journal_table table(2);
  Stand_in stand_in;
  stand_in.printer = print_test::recording_printer(stand_in.events, 132, 44);
  print_table_to_chosen_printer(table, u8"slut", stand_in.services());
  EXPECT_EQ(stand_in.asked, 1);
  EXPECT_TRUE(stand_in.errors.empty());
  auto const pages = print_test::pages_of(stand_in.events);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].back(), "slut");
  EXPECT_EQ(stand_in.events.back(), "/doc");
}

TEST(Table_printing, ACancelledDialoguePrintsNothingAndSaysNothing)
{
  Journal_table table(2);
  Stand_in stand_in;
  test_support::Log_capture log;
  print_table_to_chosen_printer(table, {}, stand_in.services());
  EXPECT_EQ(stand_in.asked, 1);
  EXPECT_TRUE(stand_in.errors.empty());
  EXPECT_TRUE(log.at(logging::severity_level::error).empty());

  // A printer that is not open is the same as none.
  stand_in.printer = std::make_unique<Text_printer>();
  print_table_to_chosen_printer(table, {}, stand_in.services());
  EXPECT_TRUE(stand_in.errors.empty());
}

// Refused only after the dialogue, a table too wide left an empty PDF page
// behind, or sent an empty page to the printer.
TEST(Table_printing, ATableTooWideIsReportedBeforeADestinationIsChosen)
{
  Printable_table_base table(2, test_measure);
  table.set_column_data(0, u8"a", u8"", FL_ALIGN_LEFT, 130, nullptr, 0);
  table.set_column_data(1, u8"b", u8"", FL_ALIGN_LEFT, -40, nullptr, 0);
  table.rows(1);
  Stand_in stand_in;
  test_support::Log_capture log;
  print_table_to_chosen_printer(table, {}, stand_in.services());
  EXPECT_EQ(stand_in.asked, 0);
  EXPECT_EQ(stand_in.errors,
            std::vector<std::u8string>{u8"Fejl ved udskrift|Intern fejl: kan ikke reducere feltbredde tilstrækkeligt"});
  EXPECT_EQ(log.at(logging::severity_level::error).size(), 1u);
  EXPECT_TRUE(log.contains(
      "] Expanding_table::print exception Intern fejl: kan ikke reducere feltbredde tilstrækkeligt[$]"));
}

TEST(Table_printing, APrinterThatIsNotOpenIsOnlyLogged)
{
  Journal_table table(2);
  Text_printer nowhere;
  test_support::Log_capture log;
  logging::set_log_level(logging::severity_level::debug);
  table.print(nowhere, {});
  logging::set_log_level(logging::severity_level::info);
  EXPECT_EQ(log.at(logging::severity_level::debug).size(), 1u);
  EXPECT_TRUE(log.contains("] Expanding_input_table::print: printer not open[$]"));
}

namespace {

class Table_print_dialogue_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    Text_printer::pdf_output_directory = folder.path();
  }
  void TearDown() override
  {
    Text_printer::pdf_output_directory.clear();
    Gui_test::TearDown();
  }

  test_support::Temp_dir folder;
  test_support::Scoped_env const no_cups{"CUPS_SERVER", (folder / "ingen-cups.sock").string()};
};

}  // namespace

TEST_F(Table_print_dialogue_test, PrintAsksForTheDestinationAndWritesTheTableThere)
{
  Journal_table table(3);
  table.add_print_heading(u8"Kassekladde");
  auto const file = folder / "kladde.pdf";
  Text_printer::Orientation proposed = Text_printer::portrait;
  when_shown("Ravnbok - udskrift", [&](Fl_Window& window) {
    proposed = dynamic_cast<Print_dialogue&>(window).portrait()->value() ? Text_printer::portrait
                                                                         : Text_printer::landscape;
    press_return(window);
  });
  when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
  table.print();
  EXPECT_EQ(proposed, Text_printer::landscape);
  print_test::expect_sound_pdf(file);
  auto const text = test_support::run_command("pdftotext -layout -fixed 5.75519 -enc UTF-8 '" + file.string() + "' -");
  EXPECT_NE(text.find("Husleje æøå ÆØÅ nr. 2"), std::string::npos) << text;
}

TEST_F(Table_print_dialogue_test, ATableTooWideIsShownInTheAlertAndNothingIsAsked)
{
  Printable_table_base table(2, test_measure);
  table.set_column_data(0, u8"a", u8"", FL_ALIGN_LEFT, 130, nullptr, 0);
  table.set_column_data(1, u8"b", u8"", FL_ALIGN_LEFT, -40, nullptr, 0);
  table.rows(1);
  std::string alert_text;
  when_shown(
      "Fejl ved udskrift",
      [&](Fl_Window& window) {
        auto const* text = dynamic_cast<Choice_dialogue&>(window).text_widget();
        alert_text = text && text->label() ? text->label() : "";
        press_return(window);
      },
      3.0);
  table.print(u8"slut");
  EXPECT_EQ(alert_text, "Intern fejl: kan ikke reducere feltbredde tilstrækkeligt");
  EXPECT_EQ(shown_window("Ravnbok - udskrift"), nullptr);
}
