/*
 * Checks how text is divided into numbered pages with headings, by recording what reaches a
 * printer and comparing the resulting lines. Each test hands format() a function that fills a
 * Page_formatter, and gets the pages back as lists of lines. The headings take at least the first
 * two lines of a page, with the page number and the time of printing at the right.
 */
#include "ravnbok_gui_base/page_formatter.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui_base/recording_driver.hpp"
#include "tests/support/log_capture.hpp"

using namespace quorix;
using print_test::Events;

namespace {

using Pages = std::vector<std::vector<std::string>>;

// Writes through a formatter over a printer of 80 characters and 61 lines.
template <typename Fill>
Pages format(Fill fill, int characters = 80, int lines = 61)
{
  // The inner block ends before the events are read, because the formatter does its printing as it
  // is destroyed. It is declared after the printer and so goes first, while the printer still
  // exists.
  Events events;
  {
    auto printer = print_test::recording_printer(events, characters, lines);
    Page_formatter formatter(*printer);
    fill(formatter);
  }
  return print_test::pages_of(events);
}

std::string body_lines(int n)
{
  std::string text;
  for (int i = 1; i <= n; ++i) text += "linje " + std::to_string(i) + "\n";
  return text;
}

}  // namespace

TEST(Page_formatter, NumbersFullPagesUnderTheHeadings)
{
  auto pages = format([](Page_formatter& f) {
    f.add_heading(u8"Kontokort for året");
    f.add_heading(std::string("Firma ApS"));
    f << body_lines(120);
  });
  ASSERT_EQ(pages.size(), 3u);
  // Four spaces and a time of 19 characters fill the 23 columns to the right of column 57.
  std::regex const printed_at(R"( {4}\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)");
  for (std::size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(k);
    auto const& page = pages[k];
    std::string const number = "Side " + std::to_string(k + 1) + " af 3";
    // The padding counts characters: the heading has 18, though its å takes two bytes in UTF-8.
    EXPECT_EQ(page[0], "Kontokort for året" + std::string(57 - 18, ' ') + std::string(23 - number.size(), ' ') + number);
    EXPECT_EQ(page[1].substr(0, 9), "Firma ApS");
    EXPECT_EQ(page[1].size(), 80u);
    EXPECT_TRUE(std::regex_match(page[1].substr(57), printed_at)) << page[1];
    EXPECT_LE(page.size(), 61u);
  }
  EXPECT_EQ(pages[0].size(), 61u);
  EXPECT_EQ(pages[0][2], "linje 1");
  EXPECT_EQ(pages[1][2], "linje 60");
  EXPECT_EQ(pages[2].back(), "linje 120");
}

TEST(Page_formatter, FurtherHeadingsShortenTheBody)
{
  auto pages = format([](Page_formatter& f) {
    f.add_heading(u8"A");
    f.add_heading(u8"B");
    f.add_heading(u8"Konto  Tekst                 Beløb");
    f << body_lines(59);
  });
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][2], "Konto  Tekst                 Beløb");
  EXPECT_EQ(pages[0].size(), 61u);
  EXPECT_EQ(pages[0].back(), "linje 58");
  EXPECT_EQ(pages[1][3], "linje 59");
}

TEST(Page_formatter, WrapsLongLinesAtTheWidthAndFormFeedsEndPages)
{
  auto pages = format([](Page_formatter& f) { f << std::string(100, 'a') << "\nb\f\fc"; });
  ASSERT_EQ(pages.size(), 3u);
  // The two heading lines are compared with themselves, since one holds the time; only the body
  // and the number of lines are tested.
  EXPECT_EQ(pages[0], (std::vector<std::string>{pages[0][0], pages[0][1], std::string(80, 'a'), std::string(20, 'a'), "b"}));
  // The second of two form feeds in a row ends a page that has nothing but its headings.
  EXPECT_EQ(pages[1].size(), 2u);
  EXPECT_EQ(pages[2].back(), "c");
  EXPECT_NE(pages[2][0].find("Side 3 af 3"), std::string::npos);
}

TEST(Page_formatter, PrintsNothingWithoutTextOrRoom)
{
  EXPECT_TRUE(format([](Page_formatter& f) { f.add_heading(u8"Overskrift"); }).empty());

  test_support::Log_capture log;
  EXPECT_TRUE(format([](Page_formatter& f) { f << "tekst\n"; }, 52).empty());
  EXPECT_TRUE(log.contains("~Page_formatter: Intern fejl: for lille linjebredde"));
  // 53 characters is the narrowest line accepted; at 52 the error is logged and no page comes out.
  EXPECT_EQ(format([](Page_formatter& f) { f << "tekst\n"; }, 53).size(), 1u);
}

TEST(Page_formatter, ABadPrinterMakesAFormatterThatDiscards)
{
  Text_printer nowhere;
  Page_formatter formatter(nowhere);
  formatter << "tekst\n";
  // Writing to it does not throw; the caller has to ask the stream for its state.
  EXPECT_TRUE(formatter.bad());
}
