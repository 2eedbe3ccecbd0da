#include "quorix/csv.hpp"

#include <cstring>
#include <sstream>
#include <string>

using namespace std::string_literals;

#include <gtest/gtest.h>

#include "quorix/memory_streambuf.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using Row = std::vector<std::u8string>;
using Rows = std::vector<Row>;

namespace {

// Every row the reader gives, blank ones included, or what it threw. A file
// read whole is read from its bytes by other code than a stream: both must
// give the same rows and the same errors.
Rows read_all(std::string const& bytes, bool has_header = true, csv::traits dialect = csv::auto_traits())
{
  struct Outcome {
    Rows rows;
    std::string error;
    bool operator==(Outcome const&) const = default;
  };
  auto const read = [&](std::istream& in) {
    Outcome outcome;
    try {
      csv::Reader reader(in, has_header, dialect);
      for (Row row; reader.get(row);) outcome.rows.push_back(row);
    } catch (std::runtime_error const& e) {
      outcome = {{}, e.what()};
    }
    return outcome;
  };
  std::istringstream in(bytes);
  auto const from_stream = read(in);

  auto buffer = make_large_buffer(bytes.size() + 1);
  std::memcpy(buffer.get(), bytes.data(), bytes.size());
  Memory_streambuf memory(std::move(buffer), bytes.size());
  std::istream whole(&memory);
  auto const from_memory = read(whole);
  EXPECT_EQ(from_memory.rows, from_stream.rows) << "read from memory";
  EXPECT_EQ(from_memory.error, from_stream.error) << "read from memory";

  if (!from_stream.error.empty()) throw std::runtime_error(from_stream.error);
  return from_stream.rows;
}

std::string written(Rows const& rows, csv::traits dialect = csv::danish_traits())
{
  std::ostringstream out;
  csv::Writer writer(out, {}, dialect);
  for (auto const& row : rows) writer.put(row);
  return out.str();
}

std::u8string repeated(std::size_t n, char8_t c) { return std::u8string(n, c); }

}  // namespace

TEST(CsvReader, DetectsTheSeparator)
{
  struct Case {
    std::string_view name;
    std::string bytes;
  };
  Case const cases[] = {
      {"comma", "\"quoted,;\",unquoted,\"a;b\",c\n\"1\",2,3,\"4\"\r\n\"a\",b,c,\"d,e\"\n"},
      {"tab", "\"quoted,;\"\tunquoted\t\"a;b\"\tc\n\"1\"\t2\t3\t\"4\"\r\n\"a\"\tb\tc\t\"d,e\"\n"},
      {"semicolon", "\"quoted,;\";unquoted;\"a;b\";c\n\"1\";2;3;\"4\"\r\n\"a\";b;c;\"d,e\"\n"},
      {"mark and CR LF", "\xef\xbb\xbf\"quoted,;\";unquoted;\"a;b\";c\r\n\"1\";2;3;\"4\"\r\n\"a\";b;c;\"d,e\"\r\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.bytes);
    csv::Reader reader(in, true, csv::auto_traits());
    EXPECT_EQ(reader.header(), (Row{u8"quoted,;", u8"unquoted", u8"a;b", u8"c"}));
    EXPECT_EQ(csv::get_field(reader.header(), 17), u8"");
    EXPECT_EQ(csv::get_field(reader.header(), -1), u8"");
    Rows rows;
    for (Row row; reader.get(row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Row{u8"1", u8"2", u8"3", u8"4"}));
    EXPECT_EQ(csv::get_field(rows[1], 3), u8"d,e");
  }
  // A tie keeps ";": the row after a one-word heading is not cut at ",".
  EXPECT_EQ(read_all("ord\na,b;c\n"), (Rows{{u8"a,b", u8"c"}}));
}

TEST(CsvReader, LinesAndFields)
{
  struct Case {
    std::string_view name;
    std::string bytes;
    Rows rows;
  };
  Case const cases[] = {
      {"empty file", "", {}},
      {"heading only", "a;b\n", {}},
      {"heading only, no final LF", "a;b", {}},
      {"last row without LF", "h\nx;y", {{u8"x", u8"y"}}},
      {"blank line", "h\n\nx\n", {{}, {u8"x"}}},
      {"separators at the ends", "h\n;a;b;\na;b;;\n", {{u8"", u8"a", u8"b"}, {u8"a", u8"b", u8""}}},
      {"quotes", "h\n\"a\"\"b\"; \"c\";\" d \"\n", {{u8"a\"b", u8"\"c\"", u8"d"}}},
      {"doubled quotes, then more fields", "h\n\"x\"\"\";\"\"\"\";\"y\"\n", {{u8"x\"", u8"\"", u8"y"}}},
      {"shorter row after a longer one", "h\na;bb;ccc\nd\n", {{u8"a", u8"bb", u8"ccc"}, {u8"d"}}},
      {"TAB inside a field read with ;", "h;h\na\tb;c\n", {{u8"ab", u8"c"}}},
      {"300 letters", "h\n" + std::string(300, 'x') + "\n", {{repeated(256, u8'x')}}},
      {"cut before trim", "h\n          " + std::string(256, 'x') + "\n", {{repeated(246, u8'x')}}},
      {"multibyte cut", "h\n" + std::string(300 / 2, 'a') + "\xc3\xa6\xc3\xa6" + std::string(200, 'b') + "\n",
       {{repeated(150, u8'a') + u8"ææ" + repeated(104, u8'b')}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.bytes), c.rows);
  }

  std::istringstream empty("");
  csv::Reader reader(empty, false, csv::auto_traits());
  EXPECT_TRUE(reader.header().empty());
  Row row{u8"left over"};
  EXPECT_FALSE(reader.get(row));
  EXPECT_TRUE(row.empty());
  EXPECT_TRUE(csv::is_all_blanks(row));
  EXPECT_TRUE(csv::is_all_blanks({u8"", u8""}));
  EXPECT_FALSE(csv::is_all_blanks({u8"", u8"x"}));
}

TEST(CsvReader, RefusesBrokenFiles)
{
  std::string const long_quoted = "h\n\"" + std::string(16400, 'x') + "\"\n";
  std::string const utf16 =
      "Filen er i UTF-16 format (det, Microsoft kalder \"Unicode\"). Dette understøttes ikke - brug venligst UTF-8";
  std::string const split = "fejl ved læsning af data i csv-format, linje ";
  struct Case {
    std::string_view name;
    std::string bytes;
    std::string message;
  };
  Case const cases[] = {
      {"UTF-16 LE", "\xff\xfeh\0\n\0"s, utf16},
      {"UTF-16 BE", "\xfe\xff\0h\0\n"s, utf16},
      {"UTF-16 without mark", "h\0a\0\n\0"s, "Uventet kontroltegn i filen, linje 1: 0H"},
      {"CR line ends", "a\rb\rc\r", "Uventet kontroltegn i filen, linje 1: dH"},
      {"control character", "h\na\nb\x1b;c\n", "Uventet kontroltegn i filen, linje 3: 1bH"},
      {"not UTF-8 in a row", "h\n\xe6\xf8\xe5\n", "Filen er ikke i utf8-format!"},
      {"not UTF-8 in the heading", "\xe6;b\n", "Filen er ikke i utf8-format!"},
      {"missing separator", "h\n\"ab\"x;c\n", split + "2:\nposition 5: forventede separator eller linieslut"},
      {"unclosed field", "h\nx\n\"ab\n", split + "3:\nposition 4: uafsluttet felt ved linjeslut"},
      {"line cut inside quotes", long_quoted, split + "2:\nposition 16385: uafsluttet felt ved linjeslut"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_MSG(read_all(c.bytes), std::runtime_error, c.message);
  }

  // Wherever a control byte stands in the words read at once, it is found.
  for (std::size_t at = 0; at < 20; ++at) {
    std::string row(20, 'x');
    row[at] = '\x1f';
    EXPECT_THROW_MSG(read_all("h\n" + row + "\n"), std::runtime_error, "Uventet kontroltegn i filen, linje 2: 1fH");
  }

  std::istringstream failed("a;b\n");
  failed.setstate(std::ios::failbit);
  EXPECT_THROW_MSG(csv::Reader(failed, true, csv::auto_traits()), std::runtime_error, "fejl ved åbning af filen");
}

// A file without a heading row whose first line did not split read as if that
// line were blank: the separator detection's quiet split hid the error.
TEST(CsvReader, BrokenFirstLineWithoutHeadingIsReported)
{
  std::istringstream in("\"ab\n\"c\";d\n");
  csv::Reader reader(in, false, csv::auto_traits());
  EXPECT_TRUE(reader.header().empty());
  Row row;
  EXPECT_THROW_MSG(reader.get(row), std::runtime_error,
                   "fejl ved læsning af data i csv-format, linje 1:\nposition 4: uafsluttet felt ved linjeslut");

  EXPECT_EQ(read_all("a;b\nc\n", false), (Rows{{u8"a", u8"b"}, {u8"c"}}));

  // A row that fails is left empty, not holding the row before it.
  std::istringstream later("h\na;b\n\"c\n");
  csv::Reader broken_later(later, true, csv::auto_traits());
  ASSERT_TRUE(broken_later.get(row));
  EXPECT_EQ(row, (Row{u8"a", u8"b"}));
  EXPECT_THROW(broken_later.get(row), std::runtime_error);
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(read_all("a\tb\n", false, csv::tab_traits()), (Rows{{u8"a", u8"b"}}));
}

TEST(CsvWriter, WritesTheDialect)
{
  EXPECT_EQ(written({{u8"a", u8"", u8"b\"c"}}), "\"a\";;\"b\"\"c\"\n");
  EXPECT_EQ(written({{u8"x", u8""}}), "\"x\";\n");
  EXPECT_EQ(written({{}}), "\n");
  EXPECT_EQ(written({{u8"a\tb", u8"c\x01\x7f\r\nd", u8"æø"}}), "\"a b\";\"cd\";\"æø\"\n");
  EXPECT_EQ(written({{u8"a\"b", u8"c"}}, csv::tab_traits().noquotes()), "a\"b\tc\n");

  std::ostringstream out;
  csv::Writer writer(out, {u8"h1", u8"h2"}, csv::comma_traits());
  writer.put({u8"1,5", u8"x"});
  EXPECT_FALSE(!writer);
  EXPECT_EQ(out.str(), "\"h1\",\"h2\"\n\"1,5\",\"x\"\n");
  EXPECT_EQ(read_all(out.str()), (Rows{{u8"1,5", u8"x"}}));

  Rows const rows{{u8"a", u8"", u8"b\"c"}, {u8"x", u8""}, {}, {u8";", u8"\"\"", u8"æøå €"}};
  Rows const read_back{{u8"a", u8"", u8"b\"c"}, {u8"x"}, {}, {u8";", u8"\"\"", u8"æøå €"}};
  EXPECT_EQ(read_all(written(rows), false), read_back);

  // The reader settles the separator on the first line: one that began with
  // ";" could split into more fields at ",".
  EXPECT_EQ(written({{u8"", u8"x,y,z"}, {u8"", u8"a"}}), "\"\";\"x,y,z\"\n;\"a\"\n");
  EXPECT_EQ(read_all(written({{u8"", u8"x,y,z"}}), false), (Rows{{u8"", u8"x,y,z"}}));

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  csv::Writer failing(broken, {}, csv::danish_traits());
  failing.put({u8"x"});
  EXPECT_TRUE(!failing);
  EXPECT_TRUE(failing.bad());
}

// A reader may take a field that reads as written straight from the line's
// bytes: only if the reader and the writer both agree with that.
TEST(CsvWriter, AFieldReadsAsWrittenOnlyWhenReaderAndWriterAgree)
{
  struct Case {
    std::u8string field;
    bool as_written;
  };
  Case const cases[] = {
      {u8"Salg, faktura 17; Ærø €", true},
      {repeated(256, u8'x'), true},
      {repeated(257, u8'x'), false},
      {u8"", false},
      {u8" kontant", false},
      {u8"kontant ", false},
      {u8"a\"b", false},
      {u8"a\tb", false},
      {u8"abcdefgh\x7fijk", false},
      {u8"abcdefghij\x01", false},
      {u8"overlong \xc0\xaf", false},
      {u8"cut \xc3", false},
      {u8"smil \U0001F600 og \u00e6\u00f8\u00e5", true},
      {u8"surrogat \xed\xa0\x80", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.field.begin(), c.field.end()));
    // Found from the byte after the opening quote, with the rest of the line
    // behind the closing quote.
    auto const bytes = std::string(c.field.begin(), c.field.end()) + "\";\"x\"\n";
    EXPECT_EQ(csv::written_quoted_field_size(bytes) == c.field.size(), c.as_written);
    if (!c.as_written) continue;
    auto const line = "\"" + std::string(c.field.begin(), c.field.end()) + "\"\n";
    EXPECT_EQ(written({{c.field}}), line);
    EXPECT_EQ(read_all(line, false, csv::danish_traits()), (Rows{{c.field}}));
  }
  // A field cut by the end of the bytes at hand is not found.
  EXPECT_EQ(csv::written_quoted_field_size("Salg, faktura 17"), std::string_view::npos);
  EXPECT_EQ(csv::written_quoted_field_size("Salg \xc3"), std::string_view::npos);
}

namespace {

// Rows in a neutral form both sides can write: fields in hex, joined by ",".
std::string neutral(Rows const& rows)
{
  std::string out;
  for (auto const& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ',';
      for (char8_t c : row[i]) {
        static constexpr char digits[] = "0123456789abcdef";
        out += digits[c >> 4];
        out += digits[c & 15];
      }
    }
    out += '\n';
  }
  return out;
}

constexpr std::string_view python_csv = R"(import csv, sys
mode, path, delimiter, rows = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
if mode == 'read':
    with open(path, newline='', encoding='utf-8') as f:
        for row in csv.reader(f, delimiter=delimiter):
            print(','.join(field.encode().hex() for field in row))
else:
    with open(rows) as f:
        table = [[bytes.fromhex(x).decode() for x in line.split(',')] for line in f.read().splitlines()]
    with open(path, 'w', newline='', encoding='utf-8') as f:
        csv.writer(f, delimiter=delimiter).writerows(table)
)";

// Debian's own Python, which scripts/setup installs.
std::string run_python(test_support::Temp_dir const& dir, std::string const& arguments)
{
  test_support::write_file(dir / "interchange.py", python_csv);
  int status = -1;
  auto const script = (dir / "interchange.py").string();
  auto const out = test_support::run_command("/usr/bin/python3 '" + script + "' " + arguments, &status);
  EXPECT_EQ(status, 0) << arguments;
  return out;
}

// Neither side keeps blanks around a field, a TAB or a line break inside one.
Rows const interchange_rows = {
    {u8"konto", u8"tekst", u8"beløb"},
    {u8"1000", u8"Salg; kontant, netto", u8"1.234,50"},
    {u8"2000", u8"Citat \"her\"", u8"-5,00"},
    {u8"3000", u8"", u8"æøå ÆØÅ € 𝄞"},
    {u8"\"", u8"a\"b", u8""},
};

}  // namespace

TEST(CsvInterchange, PythonReadsWhatWeWrite)
{
  test_support::Temp_dir dir;
  test_support::write_file(dir / "ours.csv", written(interchange_rows));
  EXPECT_EQ(run_python(dir, "read '" + (dir / "ours.csv").string() + "' ';' -"), neutral(interchange_rows));
}

TEST(CsvInterchange, WeReadWhatPythonWrites)
{
  test_support::Temp_dir dir;
  test_support::write_file(dir / "rows", neutral(interchange_rows));
  for (std::string_view delimiter : {";", "\t", ","}) {
    SCOPED_TRACE(delimiter == "\t" ? "TAB" : delimiter);
    run_python(dir, "write '" + (dir / "theirs.csv").string() + "' '" + std::string(delimiter) + "' '" +
                        (dir / "rows").string() + "'");
    std::istringstream in(test_support::read_file(dir / "theirs.csv"));
    csv::Reader reader(in, true, csv::auto_traits());
    EXPECT_EQ(reader.header(), interchange_rows[0]);
    std::size_t n = 1;
    for (Row row; reader.get(row); ++n) {
      ASSERT_LT(n, interchange_rows.size());
      auto const& expected = interchange_rows[n];
      // A trailing empty field is written as nothing and reads as missing.
      EXPECT_LE(row.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(csv::get_field(row, long(i)), expected[i]);
    }
    EXPECT_EQ(n, interchange_rows.size());
  }
}

// The one loop of the readers: blank lines are no rows, a row knows its line,
// and what a handler throws is told of at that line.
TEST(CsvRowLoop, EveryRowButBlankOnesWithItsLine)
{
  std::istringstream in("h;h\na;1\n\n\"b\";2\nfejl\n");
  csv::Reader reader(in, true, csv::auto_traits());
  std::vector<std::pair<std::u8string, int>> seen;
  auto const loop = [&] {
    csv::for_each_row(reader, "Læsefejl", {"Fejl i linje ", " af listen: "}, [&](csv::Row const& row, int line) {
      if (row[0] == u8"fejl") throw std::runtime_error("ugyldig række");
      EXPECT_EQ(row.field(7), u8"");
      seen.emplace_back(std::u8string(row[0]) + u8"/" + std::u8string(row.field(1)), line);
    });
  };
  EXPECT_THROW_MSG(loop(), std::runtime_error, "Fejl i linje 5 af listen: ugyldig række");
  EXPECT_EQ(seen, (std::vector<std::pair<std::u8string, int>>{{u8"a/1", 2}, {u8"b/2", 4}}));

  // Without a place to tell of, the handler's own error passes as it is.
  std::istringstream again("h\nfejl\n");
  csv::Reader plain(again, true, csv::auto_traits());
  EXPECT_THROW_MSG(csv::for_each_row(plain, "Læsefejl", [](csv::Row const&, int) { throw std::runtime_error("nej"); }),
                   std::runtime_error, "nej");
}
