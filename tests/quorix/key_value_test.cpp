/*
 * Reads semicolon-separated rows into a map and writes the map back as quoted rows, comparing
 * whole maps and exact text. The operators are called by their qualified names because the map is
 * a standard library type, so lookup through the arguments would not find them in key_value. Two
 * of the tests feed the written text to the reader again.
 */
#include "quorix/key_value.hpp"

#include <sstream>

#include <gtest/gtest.h>

using namespace quorix;
using Entries = std::map<std::u8string, std::u8string>;

TEST(KeyValue, ReadsRowsIntoTheDictionary)
{
  Entries entries{{u8"beholdt", u8"før"}, {u8"firma", u8"gammelt"}};
  // A later row replaces the value of a key already there, so firma and by end with their last
  // value. The blanks around Aalborg go, the third field is ignored, and 300 letters are cut to
  // 256.
  std::istringstream in(
      "firma;Ravn ApS\n"
      "\"cvr\";\"12345678\";ekstra\n"
      "ensom\n"
      "\n"
      "by;Århus\n"
      "by;  Aalborg  \n"
      "lang;" + std::string(300, 'x') + "\n");
  key_value::operator>>(in, entries);
  Entries const expected{{u8"beholdt", u8"før"},   {u8"by", u8"Aalborg"},
                         {u8"cvr", u8"12345678"},  {u8"firma", u8"Ravn ApS"},
                         {u8"lang", std::u8string(256, u8'x')}};
  EXPECT_EQ(entries, expected);

  EXPECT_EQ(key_value::get(entries, u8"firma"), u8"Ravn ApS");
  EXPECT_EQ(key_value::get(entries, u8"mangler"), u8"");
  // Looking up a missing key must not insert it, as the map's own operator[] would.
  EXPECT_EQ(entries.count(u8"mangler"), 0u);
}

TEST(KeyValue, WritesQuotedRowsInKeyOrder)
{
  Entries const entries{{u8"zoom", u8"1,2"}, {u8"backup", u8""}, {u8"navn", u8"\"Ravn\"; ApS"}};
  std::ostringstream out;
  key_value::operator<<(out, entries);
  EXPECT_EQ(out.str(), "\"backup\";\n\"navn\";\"\"\"Ravn\"\"; ApS\"\n\"zoom\";\"1,2\"\n");

  // The empty value is not read back: its row has one field.
  Entries read_back;
  std::istringstream in(out.str());
  key_value::operator>>(in, read_back);
  EXPECT_EQ(read_back, (Entries{{u8"navn", u8"\"Ravn\"; ApS"}, {u8"zoom", u8"1,2"}}));
}

// An empty key was written first as a line beginning with ";", from which
// the reader could settle on "," and misread or refuse the saved file.
TEST(KeyValue, AnEmptyKeyReadsBackWhateverItsValueHolds)
{
  struct Case {
    std::string_view file;
    Entries entries;
  };
  // In the first case the tab separates the fields, so the value is all four characters after it,
  // quote and commas included.
  Case const cases[] = {
      {"\t,\",+", {{u8"", u8",\",+"}}},
      {"Regnskabsnavn;a\nOprettet;2024-07-01T10:00:00\n;\"x,y,z\"\n",
       {{u8"", u8"x,y,z"}, {u8"Oprettet", u8"2024-07-01T10:00:00"}, {u8"Regnskabsnavn", u8"a"}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file);
    Entries read;
    std::istringstream in{std::string(c.file)};
    key_value::operator>>(in, read);
    ASSERT_EQ(read, c.entries);

    std::ostringstream out;
    key_value::operator<<(out, read);
    EXPECT_TRUE(out.str().starts_with("\"\";")) << out.str();
    Entries again;
    std::istringstream saved(out.str());
    key_value::operator>>(saved, again);
    EXPECT_EQ(again, read);
  }
}
