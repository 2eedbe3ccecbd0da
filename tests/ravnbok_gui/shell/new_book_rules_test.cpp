/*
 * Tests the rules behind the form for a new book without opening a window. check_new_book throws
 * New_book_refused with the field at fault and the text for the user, while chart_source turns a
 * place in the chart list into the way the chart is obtained. The sample chart in the help page is
 * also run through the chart reader, so an example the program can't read fails here.
 */
#include <gtest/gtest.h>

#include "ravnbok_gui/shell/new_book_rules.hpp"

#include <filesystem>
#include <sstream>
#include <string>

#include "ravnbok_engine/layout.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

TEST(New_book_rules, TheFirstFaultInFormOrderIsRefusedWithItsField)
{
  Simple_date const jan1(2024, 1, 1);
  Simple_date const dec31(2024, 12, 31);
  // Exactly at the limit: accepted on its own at the end of the test, refused with one more letter
  // in the table.
  std::u8string const hundred(100, u8'a');
  std::u8string fifty_one_ae;
  for (int i = 0; i < 51; ++i) fifty_one_ae += u8"æ";
  struct Case {
    std::u8string name;
    Simple_date first;
    Simple_date last;
    New_book_field field;
    std::string text;
  };
  std::string const too_long = "Regnskabets navn er temmelig langt - brug venligst et kortere navn";
  // The first case lacks the days as well as the name, and the name must win. Equal days and
  // reversed days give the same text, with the end as the field at fault.
  Case const refused[] = {
      {u8"", {}, {}, New_book_field::name, "Regnskabet skal have et navn"},
      {hundred + u8"b", jan1, dec31, New_book_field::name, too_long},
      // The limit counts bytes: 51 letters of two bytes each are 102.
      {fifty_one_ae, jan1, dec31, New_book_field::name, too_long},
      {u8"Ravn", {}, dec31, New_book_field::start, "Ugyldig startdato"},
      {u8"Ravn", jan1, {}, New_book_field::end, "Ugyldig slutdato"},
      {u8"Ravn", jan1, jan1, New_book_field::end, "Slutdato skal være senere end startdato"},
      {u8"Ravn", dec31, jan1, New_book_field::end, "Slutdato skal være senere end startdato"},
  };
  for (auto const& c : refused) {
    SCOPED_TRACE(c.text);
    try {
      check_new_book(c.name, c.first, c.last);
      // Reached only if nothing was thrown. The failure is recorded without an exception, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (New_book_refused const& e) {
      EXPECT_EQ(e.field, c.field);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
  EXPECT_NO_THROW(check_new_book(hundred, jan1, dec31));
  // The shortest accepted period: the end is the day after the start.
  EXPECT_NO_THROW(check_new_book(u8"Ravn", jan1, Simple_date(2024, 1, 2)));
}

TEST(New_book_rules, TheEntriesAfterTheInstalledChartsCopyABookOrReadAFile)
{
  // The second argument is the number of installed charts. With two, places 0 and 1 are charts, 2
  // copies a book and 3 reads a file.
  EXPECT_EQ(chart_source(0, 2), Chart_source::installed);
  EXPECT_EQ(chart_source(1, 2), Chart_source::installed);
  EXPECT_EQ(chart_source(2, 2), Chart_source::copy_of_book);
  EXPECT_EQ(chart_source(3, 2), Chart_source::own_file);
}

}  // namespace
}  // namespace quorix

namespace quorix {
namespace {

// The new book's dialogue sends the user to the help page for a chart of
// their own, which never said what the file holds. Its example must read
// as the chart reader reads a file.
TEST(New_book_rules, TheHelpPagesExampleChartReads)
{
  auto page = test_support::read_file(std::filesystem::path(RAVNBOK_RESOURCES) / "help/Ravnbok.html");
  auto const start = page.find("<pre>\"Kontonummer\"");
  ASSERT_NE(start, std::string::npos);
  // Skips the five characters of the opening tag and stops before the closing one.
  auto text = page.substr(start + 5, page.find("</pre>", start) - start - 5);
  // The chart reader knows nothing of HTML, so the escaped ampersands are turned back first; the
  // lookup of "&pr" below depends on it.
  for (auto at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;")) text.replace(at, 5, "&");
  // Ends the last row with a line break even if the closing tag follows it directly.
  std::istringstream in(text + "\n");
  Layout const layout(in);
  EXPECT_EQ(layout.get_account_description(std::u8string(u8"&pr")).get_account_number(), Account_number(2100));
  EXPECT_EQ(layout.get_account_description(std::u8string(u8"b")).get_account_number(), Account_number(5310));
}

}  // namespace
}  // namespace quorix
