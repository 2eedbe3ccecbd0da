#include "ravnbok_gui_base/text_printer.hpp"

#include <gtest/gtest.h>

#include "tests/ravnbok_gui_base/recording_driver.hpp"
#include "tests/support/log_capture.hpp"

using namespace quorix;
using print_test::Events;

namespace {

Events print(std::string const& text, int characters = 80, int lines = 30)
{
  Events events;
  {
    auto printer = print_test::recording_printer(events, characters, lines);
    *printer << text;
  }
  return events;
}

}  // namespace

TEST(Text_printer, CutsTheStreamIntoLinesAndPages)
{
  std::string const x79(79, 'x');
  std::string const y120(120, 'y');
  struct Case {
    std::string text;
    Events events;
  };
  Case const cases[] = {
      {"abc", {"doc", "page", "0:abc", "/page", "/doc"}},
      {"\n\n", {"doc", "page", "0:", "1:", "/page", "/doc"}},
      {"\f\f", {"doc", "page", "/page", "page", "/page", "/doc"}},
      {"a\tb\rc\x7f\n", {"doc", "page", "0:abc\x7f", "/page", "/doc"}},
      // A long line is cut at the width, never inside a character.
      {x79 + "\xc3\xb8" + y120 + "\n",
       {"doc", "page", "0:" + x79 + "\xc3\xb8", "1:" + y120.substr(0, 80), "2:" + y120.substr(0, 40), "/page", "/doc"}},
      {"", {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(print(c.text), c.events);
  }
}

TEST(Text_printer, FlushInTheMiddleOfALineEndsThatPart)
{
  Events events;
  {
    auto printer = print_test::recording_printer(events, 80, 30);
    *printer << "ab" << std::flush << "cd" << std::endl;
  }
  EXPECT_EQ(events, (Events{"doc", "page", "0:ab", "1:cd", "/page", "/doc"}));
}

// A full page used to take one line more than fitted, so the last line of
// every page stood in the bottom margin.
TEST(Text_printer, APageNeverTakesMoreThanItsLines)
{
  std::string thirty_one;
  for (int i = 0; i < 31; ++i) thirty_one += std::to_string(i) + "\n";
  auto pages = print_test::pages_of(print(thirty_one));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 30u);
  EXPECT_EQ(pages[1], std::vector<std::string>{"30"});

  // The form feed that closes a full page ends only that page.
  std::string full_page;
  for (int i = 0; i < 30; ++i) full_page += "l\n";
  auto events = print(full_page + "\f" + "next\n");
  pages = print_test::pages_of(events);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 30u);
  EXPECT_EQ(pages[1], std::vector<std::string>{"next"});
  EXPECT_EQ(events.back(), "/doc");
}

TEST(Text_printer, WithoutOpenOutputWritesGoNowhere)
{
  Text_printer empty;
  empty << "tekst\n";
  EXPECT_TRUE(empty.bad());
  EXPECT_EQ(empty.characters_per_line(), 80);
  EXPECT_EQ(empty.lines_per_page(), 20);
  EXPECT_EQ(empty.implementation(), nullptr);

  struct Closed_driver : Printer_driver {
    bool is_open() const override { return false; }
    void line_out(int, std::u8string_view) override { ADD_FAILURE() << "line reached a closed driver"; }
  };
  Text_printer closed(std::make_unique<Text_printer::Implementation>(std::make_unique<Closed_driver>()));
  closed << "tekst\n";
  EXPECT_TRUE(closed.bad());
  EXPECT_EQ(closed.characters_per_line(), 80);
  EXPECT_EQ(closed.lines_per_page(), 20);
}

TEST(Text_printer, ADriverErrorLeavesThePrinterFailed)
{
  test_support::Log_capture log;
  Events events;
  {
    auto printer = print_test::recording_printer(events, 80, 30, 1);
    *printer << "en\nto\ntre\n";
    EXPECT_TRUE(printer->bad());
    printer->clear();
    *printer << "fire\n";
    EXPECT_TRUE(printer->bad());
  }
  EXPECT_EQ(events, (Events{"doc", "page", "0:en", "/page", "/doc"}));
  EXPECT_TRUE(log.contains("Text_printer::Implementation::flush: papiret er sluppet op"));
}

TEST(Text_printer, StrayContinuationBytesAreDroppedWithoutStalling)
{
  EXPECT_EQ(print("\x80\x80\nok\n"), (Events{"doc", "page", "0:ok", "/page", "/doc"}));
}

TEST(Text_printer, CloseFinishesTheDocumentAndTheDriver)
{
  Events events;
  auto printer = print_test::recording_printer(events, 80, 30);
  *printer << "a\n";
  printer->implementation()->close();
  EXPECT_EQ(events, (Events{"doc", "page", "0:a", "/page", "/doc", "close"}));
}
