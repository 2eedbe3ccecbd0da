/*
 * Reads one small table written with comma, TAB and semicolon as separator, and expects the same
 * header and rows each time. The reader gets no hint of the dialect: auto_traits leaves it to find
 * the separator from the text. Input in UTF-16 must be refused.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gsl/narrow>

#include "quorix/csv.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using namespace std::string_literals;
using test_utils::verify;

// One table in four dialects. The first field is quoted and followed by the
// dialect's own separator, which no other candidate separator accepts.
constexpr char comma_dialect[] = "\"quoted,;\",unquoted,\"a;b\",c\n\"1\",2,3,\"4\"\r\n\"a\",b,c,\"d,e\"\n";
constexpr char tab_dialect[] = "\"quoted,;\"\tunquoted\t\"a;b\"\tc\n\"1\"\t2\t3\t\"4\"\r\n\"a\"\tb\tc\t\"d,e\"\n";
constexpr char semicolon_dialect[] = "\"quoted,;\";unquoted;\"a;b\";c\n\"1\";2;3;\"4\"\r\n\"a\";b;c;\"d,e\"\n";
constexpr char marked_dialect[] =
    "\xEF\xBB\xBF\"quoted,;\";unquoted;\"a;b\";c\r\n\"1\";2;3;\"4\"\r\n\"a\";b;c;\"d,e\"\r\n";
static_assert(sizeof comma_dialect - 1 == 55 && sizeof tab_dialect - 1 == 55 && sizeof semicolon_dialect - 1 == 55);
// The marked table adds a three-byte byte order mark and two carriage returns to the semicolon
// one: 55 + 3 + 2 = 60.
static_assert(sizeof marked_dialect - 1 == 60);

void read_dialect(std::string const& prefix, std::string_view text)
{
  std::istringstream in{std::string(text)};
  csv::Reader reader(in, true, csv::auto_traits());
  std::vector<std::vector<std::u8string>> rows;
  std::vector<std::u8string> row;
  while (reader.get(row)) rows.push_back(row);

  auto const label = [&prefix](int number) { return prefix + std::to_string(number); };
  auto const& header = reader.header();
  // Of the three lines the first became the header, which leaves two rows.
  verify(label(1), gsl::narrow<long long>(rows.size()), 2LL);
  verify(label(2), rows.at(0).at(0), u8"1"s);
  verify(label(3), rows.at(0).at(1), u8"2"s);
  verify(label(4), rows.at(0).at(2), u8"3"s);
  verify(label(5), rows.at(0).at(3), u8"4"s);
  verify(label(6), rows.at(1).at(3), u8"d,e"s);
  verify(label(7), csv::get_field(header, 0), u8"quoted,;"s);
  verify(label(8), csv::get_field(header, 1), u8"unquoted"s);
  verify(label(9), csv::get_field(header, 2), u8"a;b"s);
  // The header has four fields; an index past the end gives an empty string.
  verify(label(10), csv::get_field(header, 17), u8""s);
  verify(label(11), gsl::narrow<long long>(header.size()), 4LL);
}

// Nothing calls get here, so the refusal must come from the constructor.
void refuse_utf16(char const* label, std::string const& bytes)
{
  std::istringstream in(bytes);
  test_utils::verify_throws<std::runtime_error>(
      label, [&in] { csv::Reader reader(in, true, csv::auto_traits()); }, "UTF-16");
}

}  // namespace

namespace testalot {

void testalot_csv()
{
  read_dialect("csva", comma_dialect);
  read_dialect("csvb", tab_dialect);
  read_dialect("csvc", semicolon_dialect);
  read_dialect("csvd", marked_dialect);
  // The s suffix keeps the length of the literal; without it the string would end at the first
  // zero byte.
  refuse_utf16("csve1", "\xFE\xFF\x00\x68\x00\x65\x00\x6C\x00\x6C\x00\x6F"s);
  refuse_utf16("csve2", "\xFF\xFE\x68\x00\x65\x00\x6C\x00\x6C\x00\x6F\x00"s);
}

}  // namespace testalot
