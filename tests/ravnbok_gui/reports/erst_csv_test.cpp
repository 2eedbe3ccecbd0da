/*
 * Tests the ERST report file from amounts to bytes on disk. Source accounts are added to a report,
 * which groups and rounds them into records; the records become semicolon-separated text, and that
 * text is written to a file. The expected text is spelled out in full and also read by an
 * independent CSV parser, so both the exact format and its meaning are held fixed. The last tests
 * cover failed writes and the rules for file names.
 */
#include "ravnbok_gui/reports/erst_csv.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/reports/erst_test_chart.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using report_test::erst_chart;

namespace {

using Account = Account_number;

Account_description account(long long number, Account_type type, long long erst)
{
  return Account_description(Account(number), u8"Konto", type, std::vector<std::u8string>{}, u8"", {}, false,
                             ERST_number(erst));
}

// The exact amounts sum to zero, but the rounded ones do not: -1234,50 becomes -1235, 234,01
// becomes 234 and 0,49 becomes 0, which with 1000 gives -1. The report evens this out with 1 on
// its rounding line.
ERST_records records()
{
  ERST_report report(erst_chart());
  report.add_source(account(1010, Account_type::income, 1010), Money(u8"-1234,50"));
  report.add_source(account(5820, Account_type::asset, 5100), Money(u8"1000,00"));
  report.add_source(account(6000, Account_type::liability, 6600), Money(u8"234,01"));
  report.add_source(account(6100, Account_type::liability, 6610), Money(u8"0,49"));
  return report.get_account_records();
}

constexpr char const* expected_text = "KONTONUMMER_20230131;KONTONAVN_20230131;VAERDI_20230131\n"
                                      "1010;Salg af varer og ydelser;-1235\n"
                                      "2720;Øreafrunding/kassedifferencer;1\n"
                                      "5100;Bankindestående;1000\n"
                                      "6600;Skyldig moms;234\n"
                                      "6610;\"Anden gæld; \"\"kort\"\"\";0\n";

}  // namespace

TEST(ERST_csv, ExactBytesWholeKronerSummingToZero)
{
  auto const text = erst_csv_text(records());
  EXPECT_EQ(text, expected_text);
  // The file starts directly with the heading, without a UTF-8 byte order mark, and its lines end
  // in a bare newline.
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(text.find('\r'), std::string::npos);

  // Python's csv module reads three fields on every row, and the values add
  // up to zero.
  test_support::Temp_dir folder;
  write_erst_csv(folder / "indberetning.csv", records());
  // Starts as a failure, so the check on it cannot pass unless the command really reports 0.
  int status = -1;
  // The script sits in single quotes for the shell, so the Python code may only use double quotes.
  // It prints the last name, which shows that the quoting can be undone, and the sum of the values
  // below the heading.
  auto const output = test_support::run_command(
      "python3 -c 'import csv, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], encoding=\"utf-8\", newline=\"\"), delimiter=\";\"))\n"
      "assert all(len(r) == 3 for r in rows), rows\n"
      "print(rows[-1][1], sum(int(r[2]) for r in rows[1:]))' " +
          (folder / "indberetning.csv").string(),
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "Anden gæld; \"kort\" 0\n");
}

TEST(ERST_csv, ControlCharactersAreCleanedAndPlainFieldsStayUnquoted)
{
  ERST_records lines;
  // The first lookup creates the record and the second finds it again. In the name, the tab
  // becomes a space, while \x01 and \x7f leave nothing behind, so "EU" and "(2)" end up one space
  // apart.
  lines[ERST_layout::ERST_number(1010)].erst_account =
      ERST_account_description(std::vector<std::u8string>{u8"1010", u8"", u8"Salg\tEU\x01 \x7f(2)"});
  lines[ERST_layout::ERST_number(1010)].rounded_balance = Money(0);
  EXPECT_EQ(erst_csv_text(lines), "KONTONUMMER_20230131;KONTONAVN_20230131;VAERDI_20230131\n1010;Salg EU (2);0\n");
  // Without records the heading is still written, and nothing after it.
  EXPECT_EQ(erst_csv_text({}), "KONTONUMMER_20230131;KONTONAVN_20230131;VAERDI_20230131\n");
}

TEST(ERST_csv, WritingReplacesAWholeFileOrLeavesItAsItWas)
{
  test_support::Temp_dir folder;
  auto const target = folder / "indberetning.csv";
  // The old file is longer than the new text, so any of it left behind after the write would show
  // up in the comparison.
  test_support::write_file(target, std::string(5000, 'x'));
  write_erst_csv(target, records());
  EXPECT_EQ(test_support::read_file(target), expected_text);

  auto const missing = folder / "mangler" / "indberetning.csv";
  EXPECT_THROW_MSG(write_erst_csv(missing, records()), std::runtime_error,
                   "Kunne ikke oprette filen \"" + missing.string() + "\": folderen findes ikke");

  // A folder already has the target's name, so the file cannot take its place and the error must
  // say why.
  std::filesystem::create_directory(folder / "mappe.csv");
  EXPECT_THROW_MSG(write_erst_csv(folder / "mappe.csv", records()), std::runtime_error,
                   "Fejl ved skrivning af filen \"" + (folder / "mappe.csv").string() +
                       "\": der findes en folder med det navn");
  // After two failed writes the folder holds just the good file and the subfolder, so no
  // half-written or temporary file is left over. The names are sorted because a directory iterator
  // promises no order.
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"indberetning.csv", "mappe.csv"}));
  EXPECT_EQ(std::u8string(erst_csv_error_title), u8"Fejl ved oprettelse af indberetningsfil");
}

TEST(ERST_csv, SuggestedNameAndExtension)
{
  // The slash and the colon are dropped from the book's name, while its spaces stay.
  EXPECT_EQ(erst_csv_suggested_name(u8"Ravn/ApS: 2024", "20240131T101112"),
            u8"20240131T101112 - RavnApS 2024 - indberetning");

  struct Case {
    char const* name;
    bool csv;
  };
  // Only the last extension counts, and only in lower case. ".csv" on its own is a name with a
  // leading dot and no extension, as std::filesystem also sees it.
  for (auto const c : {Case{"a.csv", true}, Case{"/x/b.c.csv", true}, Case{"a.CSV", false}, Case{"a.txt", false},
                       Case{"a", false}, Case{".csv", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_csv_extension(c.name), c.csv);
  }
  EXPECT_EQ(erst_csv_extension_warning("/home/bo/indberetning.txt"),
            u8"Du har valgt filnavnet '/home/bo/indberetning.txt'\n"
            u8"Dette filnavn slutter ikke på '.csv', hvilket gør, at virk.dk formentlig ikke kan\n"
            u8"genkende filen som en csv-fil.");
}
