/*
 * Checks how customers are read from a csv file into a set of new ones. The separator is found
 * from the heading line, and each later line gives a customer, a note that it was skipped, or an
 * error that refuses the whole file. Names and shortcuts are compared with the customers already
 * known and with those read earlier in the same file. Most tests read from a string; the last two
 * go through the overload that takes a path, which also refuses what is not a regular file.
 */
#include "ravnbok_gui/invoicing/customer_import.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/not_a_file.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace std::literals;

namespace {

// Reads the bytes as a file's contents would be read, against no known customers unless some are
// given.
Customer_import import(std::string const& bytes, Customers const& existing = {})
{
  std::istringstream in(bytes);
  return read_customer_import(in, existing);
}

std::vector<std::u8string> fields_of(Customer const& c)
{
  auto fields = c.to_fields();
  // Leaves eleven fields from the shortcut to the second note, in the order of the file's columns.
  fields.erase(fields.begin());  // the uuid is new each time
  return fields;
}

// The pointer leads into the vector passed in, so the caller must keep that vector alive and
// unchanged. Null means that the shortcut was not found.
Customer const* by_shortcut(std::vector<Customer> const& all, std::u8string const& shortcut)
{
  for (auto const& c : all)
    if (c.shortcut == shortcut) return &c;
  return nullptr;
}

TEST(Customer_import, EachSeparatorOfTheHeadingReadsTheSameCustomers)
{
  struct Case {
    char const* name;
    std::string text;
  };
  // The same two customers in each separator. The cases also cover a twelfth column that is
  // ignored, a quoted field holding the separator, a byte-order mark, CRLF, blanks around a field
  // and a last line without a line break. Columns left out become empty fields, and empty lines
  // are passed over without a note.
  Case const cases[] = {
      {"semicolon",
       "genvej;navn;email;telefon;a1;a2;a3;a4;cvr;n1;n2\n"
       "due;Due A/S;post@due.dk;12345678;Vej 1;2. sal;1000 By;Danmark;12345678;god;betaler;ekstra\n"
       "\n"
       "ugle;\"Ugle; Ugle & Co\"\n"},
      {"tab with BOM",
       "\xef\xbb\xbfgenvej\tnavn\n"
       "due\tDue A/S\tpost@due.dk\t12345678\tVej 1\t2. sal\t1000 By\tDanmark\t12345678\tgod\tbetaler\r\n"
       "\r\n"
       "ugle\tUgle; Ugle & Co\r\n"},
      {"comma",
       "genvej,navn,email\n"
       "due,Due A/S,post@due.dk,12345678,Vej 1,2. sal,1000 By,Danmark,12345678,god,betaler\n"
       "\n"
       "ugle,  Ugle; Ugle & Co  "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const result = import(c.text);
    EXPECT_EQ(result.skipped, u8"");
    // Kept in a variable because the two pointers below lead into it.
    auto const all = result.customers.get_all();
    ASSERT_EQ(all.size(), 2u);
    auto const* due = by_shortcut(all, u8"due");
    auto const* ugle = by_shortcut(all, u8"ugle");
    ASSERT_TRUE(due && ugle);
    EXPECT_EQ(fields_of(*due), (std::vector<std::u8string>{u8"due", u8"Due A/S", u8"post@due.dk", u8"12345678",
                                                           u8"Vej 1", u8"2. sal", u8"1000 By", u8"Danmark",
                                                           u8"12345678", u8"god", u8"betaler"}));
    EXPECT_EQ(fields_of(*ugle), (std::vector<std::u8string>{u8"ugle", u8"Ugle; Ugle & Co", u8"", u8"", u8"", u8"",
                                                            u8"", u8"", u8"", u8"", u8""}));
    EXPECT_TRUE(due->is_valid() && ugle->is_valid());
    EXPECT_NE(due->internal_uuid, ugle->internal_uuid);
  }

  // A heading alone, or no text at all, is no error and gives no customers.
  EXPECT_TRUE(import("genvej;navn\n").customers.empty());
  EXPECT_TRUE(import("").customers.empty());
}

TEST(Customer_import, NamesAndShortcutsAlreadyTakenAreSkippedAndReported)
{
  Customers existing;
  Customer ravn;
  ravn.assign_uuid();
  ravn.shortcut = u8"ravn";
  ravn.name = u8"Ravn & Søn ApS";
  existing.add(ravn);

  auto const result = import(
      "genvej;navn\n"
      "r2;RAVN\n"            // the name is an existing shortcut
      "due;Due A/S\n"
      "\n"                   // counted, not reported
      "DUE;Anden Due\n"      // the shortcut of line 3 in other case
      "krage;ravn & søn aps\n"
      "ugle;Ugle\n",
      existing);
  EXPECT_EQ(result.skipped,
            u8"Linje 2: Kunde med navn eller genvej 'RAVN' findes allerede\n- posten overspringes\n"
            u8"Linje 5: Kunde med navn eller genvej 'DUE' findes allerede\n- posten overspringes\n"
            u8"Linje 6: Kunde med navn eller genvej 'ravn & søn aps' findes allerede\n- posten overspringes\n");
  // The result holds only the new customers; ravn is used for the comparison but not returned. The
  // names are sorted so that the test does not rest on the register's order.
  std::vector<std::u8string> names;
  for (auto const& c : result.customers.get_all()) names.push_back(c.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u8string>{u8"Due A/S", u8"Ugle"}));
}

TEST(Customer_import, AFaultyLineRefusesTheWholeFileNamingItsLine)
{
  std::string const megabyte(1 << 20, 'x');
  struct Case {
    char const* name;
    std::string text;
    std::string message;
  };
  // "a;" makes the first two characters and the loop adds the rest. Each æ takes two bytes, so a
  // line of 4096 characters is 2 + 2 * 4094 = 8190 bytes long, and a limit counted in bytes would
  // refuse it.
  auto const wide = [](std::size_t characters) {
    std::string line = "a;";
    for (std::size_t i = 2; i < characters; ++i) line += "æ";
    return line;
  };
  Case const cases[] = {
      {"empty name", "genvej;navn\ndue;Due\n;;;\n", "Linje 3: Kundenavn må ikke være tomt"},
      // The separator at the end makes a second, empty, column.
      {"shortcut and an empty name", "genvej;navn\ndue;Due\nk6;\n", "Linje 3: Kundenavn må ikke være tomt"},
      {"a lone separator", "genvej;navn\ndue;Due\n;\r\n", "Linje 3: Kundenavn må ikke være tomt"},
      {"quoted shortcut and an empty name", "genvej,navn\n\"k6\",\n", "Linje 2: Kundenavn må ikke være tomt"},
      {"empty shortcut", "genvej;navn\n;Due\n", "Linje 2: Genvej må ikke være tom"},
      {"one column", "genvej;navn\ndue,Due A/S\n",
       "Linje 2: Linjen har kun én kolonne - genvej og navn skal stå i kolonne A og B, adskilt med samme skilletegn "
       "som i overskriften"},
      {"latin-1 line", "genvej;navn\ndue;Due\nsoe;S\xf8 A/S\n", "Linje 3: Filen er ikke i utf8-format!"},
      {"latin-1 heading", "n\xe6vn;navn\ndue;Due\n", "Linje 1: Filen er ikke i utf8-format!"},
      {"megabyte line", "genvej;navn\n" + megabyte + "\n", "Linje 2: Linjen er for lang (over 4096 tegn)"},
      {"megabyte without end", "genvej;navn\ndue;Due\n" + megabyte, "Linje 3: Linjen er for lang (over 4096 tegn)"},
      {"one character too many", "genvej;navn\n" + wide(max_line_characters + 1) + "\r\n",
       "Linje 2: Linjen er for lang (over 4096 tegn)"},
      {"utf-16", "\xff\xfeg\0e\0n\0\n\0"s,
       "Filen er i UTF-16 format (det, Microsoft kalder \"Unicode\"). Dette understøttes ikke - brug venligst UTF-8"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW_MSG(import(c.text), std::runtime_error, c.message);
  }
  // A line of exactly the limit is read; the reader keeps 256 characters of
  // a field.
  auto const read = import("genvej;navn\n" + wide(max_line_characters) + "\r\n").customers.get_all();
  ASSERT_EQ(read.size(), 1u);
  // The size counts bytes, and the 256 letters kept take two each.
  EXPECT_EQ(read[0].name.size(), 2 * 256u);
}

TEST(Customer_import, AFileThatCannotBeOpenedIsRefused)
{
  test_support::Temp_dir dir;
  EXPECT_THROW_MSG(read_customer_import(dir / "ingen.csv", Customers()), std::runtime_error,
                   "Filen kunne ikke åbnes");
  // The same folder with a real file shows that the refusal above came from the missing file.
  test_support::write_file(dir / "kunder.csv", "genvej;navn\ndue;Due A/S\n");
  EXPECT_EQ(read_customer_import(dir / "kunder.csv", Customers()).customers.get_all().size(), 1u);
}

// A customer file is picked and read on the window's thread: a pipe picked,
// or a link to one, held the window for good, a link to /dev/zero was taken
// for a file with a long line, and a folder for one that failed to read.
// Each is refused at once by name; a link to a file is read as the file.
TEST(Customer_import, AFilePickedThatIsNoRegularFileIsRefusedAtOnceByName)
{
  test_support::Temp_dir dir;
  // A second folder, so that what a link leads to lies apart from the picked name.
  test_support::Temp_dir elsewhere;
  auto const picked = dir / "kunder.csv";
  test_support::with_each_kind_at(picked, elsewhere.path(), [&](test_support::Not_a_file const& kind) {
    EXPECT_EQ(test_support::refusal_of([&] { read_customer_import(picked, Customers()); }),
              "Filen \"" + picked.string() + "\" " + kind.why);
  });
  test_support::write_file(elsewhere / "kunder.csv", "genvej;navn\ndue;Due A/S\n");
  // Needs the picked name to be free again, since a link cannot be made over an existing entry.
  std::filesystem::create_symlink(elsewhere / "kunder.csv", picked);
  EXPECT_EQ(read_customer_import(picked, Customers()).customers.get_all().size(), 1u);
}

}  // namespace
