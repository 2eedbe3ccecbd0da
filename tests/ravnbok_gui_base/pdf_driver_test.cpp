/*
 * Checks the PDF files written for text printouts, both through Text_printer and by driving a
 * Pdf_driver directly. A file is complete only when its printer has been destroyed or closed, or
 * the driver has been given end_doc, so the writing stands in a block of its own before the file
 * is examined. The results are then read back with outside PDF tools and by looking up objects by
 * number.
 */
#include "ravnbok_gui_base/pdf_driver.hpp"

#include <algorithm>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using print_test::expect_sound_pdf;
using print_test::read_objects;
using test_support::read_file;
using test_support::run_command;

namespace {

// Of the commands used, only pdftotext needs a final dash to write to standard output instead of
// to a file. The quotes keep a path with spaces in one piece.
std::string tool(std::string const& command, std::filesystem::path const& file)
{
  return run_command(command + " '" + file.string() + "'" + (command == "pdftotext -layout" ? " -" : ""));
}

// Trailing spaces and empty lines are layout and are dropped. For a line of spaces only,
// find_last_not_of gives npos, and adding 1 makes it 0, so the whole line is erased.
std::vector<std::string> lines_of(std::string const& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\n');) {
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The text of each page, as pdftotext separates them with form feeds.
std::vector<std::vector<std::string>> pages_of(std::string const& text)
{
  std::vector<std::vector<std::string>> pages;
  std::istringstream in(text);
  for (std::string page; std::getline(in, page, '\f');) pages.push_back(lines_of(page));
  return pages;
}

}  // namespace

TEST(Pdf_driver, SizesCourierToFillTheLineAndTheLinesToFillThePage)
{
  struct Case {
    Text_printer::Orientation orientation;
    int characters;
    std::string font_size;
    std::string leading;
    int lines;
    std::string top;
    std::string page_size;
  };
  // A Courier character is 0.6 of the font size wide, so 80 * 0.6 * 10.689 and 132 * 0.6 * 6.47817
  // both come to about 513.07 points, the same text width in portrait. The leading is 1.2 times
  // the font size: 10.689 gives 12.8268.
  Case const cases[] = {
      {Text_printer::portrait, 80, "10.689", "12.8268", 61, "816.378", "595.276 x 841.89 pts (A4)"},
      {Text_printer::portrait, 132, "6.47817", "7.7738", 101, "816.378", "595.276 x 841.89 pts (A4)"},
      {Text_printer::landscape, 80, "15.8268", "18.9921", 27, "538.583", "841.89 x 595.276 pts (A4)"},
      {Text_printer::landscape, 132, "9.59198", "11.5104", 44, "538.583", "841.89 x 595.276 pts (A4)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.characters);
    SCOPED_TRACE(c.page_size);
    test_support::Temp_dir dir;
    auto const file = dir / "udskrift.pdf";
    // One line more than a page holds, each as wide as the line allows.
    std::vector<std::string> written;
    {
      auto printer = Text_printer::get_pdf_text_printer(file, c.characters, c.orientation);
      EXPECT_EQ(printer->characters_per_line(), c.characters);
      EXPECT_EQ(printer->lines_per_page(), c.lines);
      for (int i = 1; i <= c.lines + 1; ++i) {
        // The six Danish letters take one byte more than their character count and the euro sign
        // two, eight in all, so size() - 8 is the number of characters while the line is filled
        // up.
        std::string line = std::to_string(i) + " Kontoudtog æøå ÆØÅ € (moms)";
        while (line.size() - 8 < static_cast<std::size_t>(c.characters)) line += char('a' + line.size() % 26);
        written.push_back(line);
        *printer << line << "\n";
      }
    }
    expect_sound_pdf(file);
    std::string const info = tool("pdfinfo", file);
    EXPECT_TRUE(std::regex_search(info, std::regex("\nPDF version: +1\\.4\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +2\n"))) << info;
    EXPECT_NE(info.find(" " + c.page_size + "\n"), std::string::npos) << info;
    std::string const fonts = tool("pdffonts", file);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nCourier +Type 1 +WinAnsi +no +no +no ")));
    // Two heading lines and one font: Courier is listed once although both pages use it.
    EXPECT_EQ(lines_of(fonts).size(), 3u) << fonts;
    auto const pages = pages_of(tool("pdftotext -layout", file));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], std::vector<std::string>(written.begin(), written.end() - 1));
    // The one line too many stands alone on the second page.
    EXPECT_EQ(pages[1], std::vector<std::string>{written.back()});

    auto const pdf = read_objects(read_file(file));
    auto const& first_page = pdf.objects.at(2);
    EXPECT_NE(first_page.find("BT\n/F1 " + c.font_size + " Tf\n56.6929 " + c.top + " Td\n" + c.leading + " TL\n"),
              std::string::npos)
        << first_page.substr(0, 80);
    // The ' operator moves down one line and shows a string, so there is one for each line. The
    // written text has no apostrophe that could upset the count.
    EXPECT_EQ(std::count(first_page.begin(), first_page.end(), '\''), c.lines);
  }
}

TEST(Pdf_driver, AJumpInLineNumbersStartsANewTextBlock)
{
  test_support::Temp_dir dir;
  auto const file = dir / "spring.pdf";
  {
    Pdf_driver driver(file, 80, Text_printer::portrait);
    driver.start_doc();
    driver.start_page();
    driver.line_out(0, u8"a");
    driver.line_out(1, u8"b");
    driver.line_out(2, u8"c");
    driver.line_out(5, u8"f");
    driver.end_page();
    driver.end_doc();
  }
  expect_sound_pdf(file);
  EXPECT_EQ(read_objects(read_file(file)).objects.at(2),
            "<</Length 3 0 R>>\nstream\n"
            "BT\n/F1 10.689 Tf\n56.6929 816.378 Td\n12.8268 TL\n(a)'\n(b)'\n(c)'\nET\n"
            "BT\n/F1 10.689 Tf\n56.6929 752.244 Td\n12.8268 TL\n(f)'\nET\n\nendstream\n");
}

// A printout with nothing in it used to leave an empty file, which no
// reader opens; it is now a document of one empty page.
TEST(Pdf_driver, AnEmptyPrintoutIsAValidDocument)
{
  test_support::Temp_dir dir;
  // Destroying the printer at once, with nothing written, must still finish the file.
  Text_printer::get_pdf_text_printer(dir / "tom.pdf", 80, Text_printer::portrait).reset();
  {
    auto printer = Text_printer::get_pdf_text_printer(dir / "lukket.pdf", 132, Text_printer::landscape);
    // Here the document is closed by hand and the printer destroyed afterwards; the second ending
    // must not spoil the file.
    printer->implementation()->close();
  }
  for (auto const* name : {"tom.pdf", "lukket.pdf"}) {
    SCOPED_TRACE(name);
    expect_sound_pdf(dir / name);
    EXPECT_TRUE(std::regex_search(tool("pdfinfo", dir / name), std::regex("\nPages: +1\n")));
  }
}

TEST(Pdf_driver, AFileThatCannotBeMadeIsRefused)
{
  test_support::Temp_dir dir;
  auto const file = dir / "ingen mappe" / "x.pdf";
  // The folder does not exist, and the error comes when the printer is made, not at the first line
  // written.
  EXPECT_THROW_MSG(Text_printer::get_pdf_text_printer(file, 80, Text_printer::portrait), std::runtime_error,
                   "Filen '" + file.string() + "' kunne ikke åbnes");
}
