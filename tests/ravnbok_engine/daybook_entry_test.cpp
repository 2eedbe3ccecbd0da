/*
 * Checks that daybook entries survive the trip from fields to CSV text and back. Entries are built
 * from a row of fields, written through operator<< for a whole vector and parsed again by
 * read_daybook or, for posted entries, by operator>>. Most comparisons are against the entry that
 * from_fields makes of the same fields, since cleaning happens on that path and a directly
 * assigned member can hold text that a saved file will not return. The tests share no state; file
 * tests make their own temporary folder.
 */
#include "ravnbok_engine/daybook_entry.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

Daybook_entry sale() { return {u8"1", u8"2024-01-05", u8"Salg", u8"1000", u8"", u8"100,00", u8"", u8"5820"}; }

// Writing and reading share one in-memory stream, so the read starts at the heading that the write
// has just put there.
std::vector<Daybook_entry> written_and_read(std::vector<Daybook_entry> const& daybook)
{
  std::stringstream file;
  file << daybook;
  return read_daybook(file, 4);
}

}  // namespace

TEST(Daybook_entry, EmptyAndSignificant)
{
  struct Case {
    Daybook_entry entry;
    bool empty;
    bool significant;
  };
  // Empty and significant are not opposites: a row with only a number and a date is neither. A
  // single later field is enough to make a row significant, be it the contra account 5820 or just
  // "-" in the fifth field.
  Case const cases[] = {
      {{}, true, false},
      {Daybook_entry::from_fields({u8"7", u8"5/1"}), false, false},
      {Daybook_entry::from_fields({u8"", u8"", u8"", u8"", u8"", u8"", u8"", u8"5820"}), false, true},
      {Daybook_entry::from_fields({u8"", u8"", u8"", u8"", u8"-"}), false, true},
      {sale(), false, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry);
    EXPECT_EQ(c.entry.empty(), c.empty);
    EXPECT_EQ(c.entry.is_significant(), c.significant);
  }
}

TEST(Daybook_entry, DebugTextKeepsEmptyFields)
{
  std::ostringstream out;
  out << sale();
  // This form has no quoting, so the comma inside 100,00 looks like a separator; it is for reading
  // by eye, as in the trace above, and cannot be parsed back.
  EXPECT_EQ(out.str(), "1, 2024-01-05, Salg, 1000, , 100,00, , 5820");
}

TEST(Daybook_entry, RowsOfAnyLengthGiveEightFields)
{
  std::vector<std::u8string> const ten = {u8"1", u8"2", u8"3", u8"4", u8"5", u8"6", u8"7", u8"8", u8"9", u8"10"};
  // Short rows are padded with empty fields and long ones cut after the eighth. The parentheses
  // around the braced entry are needed, because the macro would otherwise split its arguments at
  // the commas.
  EXPECT_EQ(Daybook_entry::from_fields({u8"1", u8"2", u8"3"}),
            (Daybook_entry{u8"1", u8"2", u8"3", u8"", u8"", u8"", u8"", u8""}));
  EXPECT_EQ(Daybook_entry::from_fields(ten), (Daybook_entry{u8"1", u8"2", u8"3", u8"4", u8"5", u8"6", u8"7", u8"8"}));

  auto const posted = Journaled_daybook_entry::from_fields(ten);
  EXPECT_EQ(posted.entry, Daybook_entry::from_fields(ten));
  EXPECT_EQ(posted.posted, u8"9");
  // to_fields yields only the eight entry fields, so the ninth, the posting mark, comes out empty.
  EXPECT_EQ(Journaled_daybook_entry::from_fields(sale().to_fields()).posted, u8"");
  EXPECT_EQ(Journaled_daybook_entry::heading().back(), u8"bogført");
  EXPECT_EQ(Journaled_daybook_entry::heading().size(), 9u);
}

TEST(Daybook_file, WritesEveryLineAndReadsThemBackInOrder)
{
  std::vector<Daybook_entry> const daybook = {sale(), {}, Daybook_entry::from_fields({u8"2", u8"6/1", u8"Husleje \"jan\"; feb"})};
  std::stringstream file;
  file << daybook;
  // Empty fields are written bare and others quoted, with inner quotes doubled. An empty entry
  // thus becomes seven semicolons, not a blank line, which the reader would skip; that is how it
  // keeps its place in the order.
  EXPECT_EQ(file.str(),
            "\"bilag\";\"dato\";\"tekst\";\"konto\";\"moms\";\"til (debet)\";\"fra (kredit)\";\"modkonto\"\n"
            "\"1\";\"2024-01-05\";\"Salg\";\"1000\";;\"100,00\";;\"5820\"\n"
            ";;;;;;;\n"
            "\"2\";\"6/1\";\"Husleje \"\"jan\"\"; feb\";;;;;\n");
  EXPECT_EQ(read_daybook(file, 4), daybook);

  EXPECT_TRUE(written_and_read({}).empty());
  EXPECT_NE(written_and_read({sale(), {}}), written_and_read({{}, sale()}));
}

TEST(Daybook_file, ReadsAnySeparatorAndSkipsBlankLines)
{
  for (std::string const text : {"bilag\tdato\ttekst\n\n1\t5/1\tSalg\n", "bilag,dato,tekst\n\n1,5/1,Salg\n"}) {
    std::istringstream file(text);
    EXPECT_EQ(read_daybook(file, 0), (std::vector<Daybook_entry>{Daybook_entry::from_fields({u8"1", u8"5/1", u8"Salg"})}));
  }
}

TEST(Daybook_file, ErrorsOfReadingAndWriting)
{
  test_support::Temp_dir folder;
  EXPECT_THROW_MSG(read_daybook(folder / "mangler.csv", 0), std::runtime_error, "fejl ved åbning af filen");

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_THROW_MSG(broken << std::vector<Daybook_entry>{sale()}, std::runtime_error, "Skrivefejl");
}

// A 5,000-character text used to be written whole, which made the CSV reader
// cut the line and refuse the file: the daybook could no longer be opened.
TEST(Daybook_file, OverlongOrUncleanTextsReadBackAsWritten)
{
  Daybook_entry line = sale();
  for (int i = 0; i < 5000; ++i) line.text += i == 100 ? u8"\x01" : u8"æ";
  line.account = u8"  1000\t";
  line.credit = string_to_u8string("1\xff");

  test_support::Temp_dir folder;
  auto const path = folder / "kassekladde.csv";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary) << std::vector<Daybook_entry>{line};
  auto const daybook = read_daybook(path, 4);
  ASSERT_EQ(daybook.size(), 1u);
  EXPECT_EQ(daybook.front(), Daybook_entry::from_fields(line.to_fields()));
  // The limit counts characters, not bytes: each æ takes two bytes in UTF-8.
  EXPECT_EQ(utf_convert::ucs_length(daybook.front().text), 256);
  EXPECT_EQ(daybook.front().text.find(u8'\x01'), std::u8string::npos);
  EXPECT_EQ(daybook.front().account, u8"1000");

  std::vector<Journaled_daybook_entry> const posted = {{line, u8"2024-01-05T10:00:00Z|bo||mac"}, {{}, u8""}};
  std::stringstream file;
  file << posted;
  std::vector<Journaled_daybook_entry> read;
  file >> read;
  // Here the expected value is the raw list, not a from_fields copy: posted entries must return
  // with their full text, outer blanks and odd bytes unchanged.
  EXPECT_EQ(read, posted);
}

// A field that began with U+FEFF kept it when read but lost it when saved, so
// the same line meant one thing before a save and another after.
TEST(Daybook_file, AFieldKeepsItsLeadingByteOrderMarkOverASave)
{
  // The mark stands in the second field of the second line, so it is field content and not the
  // mark that may open a file.
  std::istringstream file("\n;\xef\xbb\xbf");
  auto const daybook = read_daybook(file, 4);
  ASSERT_EQ(daybook.size(), 1u);
  EXPECT_EQ(daybook.front().date, u8"\uFEFF");
  EXPECT_EQ(written_and_read(daybook), daybook);

  Daybook_entry line = sale();
  line.text = u8"\uFEFFSalg";
  line.account = u8" \uFEFF1000";
  EXPECT_EQ(written_and_read({line}), std::vector<Daybook_entry>{Daybook_entry::from_fields(line.to_fields())});
  EXPECT_EQ(Daybook_entry::from_fields(line.to_fields()).text, u8"\uFEFFSalg");
}

// A line of fields full of quotes is written twice as long as it reads, and
// the reader cut lines at 4096 characters: the saved daybook was refused.
TEST(Daybook_file, ALineOfQuotesReadsBackAfterASave)
{
  // With 256 quotes, a field is written as 512 plus the two enclosing ones, 514. Eight fields and
  // seven separators make 4119 characters, just past 4096, though the entry itself holds only
  // 2048.
  std::u8string const quotes(256, u8'"');
  Daybook_entry const line{quotes, quotes, quotes, quotes, quotes, quotes, quotes, quotes};
  std::vector<Journaled_daybook_entry> const posted = {{line, quotes}};
  EXPECT_EQ(written_and_read({line}), std::vector<Daybook_entry>{line});
  std::stringstream file;
  file << posted;
  std::vector<Journaled_daybook_entry> read;
  file >> read;
  EXPECT_EQ(read, posted);
}
