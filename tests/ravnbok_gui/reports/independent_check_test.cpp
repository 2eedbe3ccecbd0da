// The report rows and the ERST file of a generated book, checked against
// sums that a small Python program computes from the book's own files.

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"
#include "ravnbok_gui/reports/erst_csv.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/source_rows.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

// The folder is set by the build through RAVNBOK_RESOURCES; its parent must be the source root, as
// the Python script is found from there.
std::filesystem::path const resources = RAVNBOK_RESOURCES;

// 3,000 balanced vouchers of two to five lines on the standard chart's
// proper accounts, amounts in øre, dated over the year in no order.
Book generated_book()
{
  Layout const layout(resources / "kontoplaner" / "Mindre virksomhed med moms.csv");
  std::vector<Account_or_invoice_number> accounts;
  // Accounts that are not proper, such as headings and sums, are left out, so vouchers are only
  // posted to accounts that can take them.
  for (auto const& [number, account] : layout.cget_account_descriptions())
    if (account.is_proper_account()) accounts.emplace_back(number);

  // The seed is fixed, so a failure can be repeated. The generator's sequence is set by the C++
  // standard, but the distribution's is not, so another standard library may give another book.
  std::mt19937 random(39);
  auto const pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<Accounting_entry> postings;
  for (int voucher = 1; voucher <= 3000; ++voucher) {
    // Both ends are included and 2024 is a leap year: 0 gives 1 January and 365 gives 31 December.
    Simple_date const date = Simple_date(2024, 1, 1) + Simple_date::Days(pick(0, 365));
    Money rest = Money::nullvalue();
    int const lines = pick(2, 5);
    for (int line = 0; line < lines; ++line) {
      auto const account = accounts[static_cast<std::size_t>(pick(0, static_cast<int>(accounts.size()) - 1))];
      Money amount(static_cast<double>(pick(-2'000'000, 2'000'000)) / 100.0);
      // The last line takes minus the sum so far, so every voucher balances: after 100,00 and
      // 250,00 it becomes -350,00.
      if (line == lines - 1) amount = -rest;
      rest += amount;
      postings.push_back({Transaction_or_invoice_number(Transaction_number(voucher)), date, u8"Postering",
                          account, amount});
    }
  }
  return report_test::book_of(layout, postings);
}

}  // namespace

TEST(Independent_check, BalancesResultAndERSTFileAgreeWithAPythonSumOfTheBooksFiles)
{
  auto const book = generated_book();
  ERST_layout const erst_chart(resources / "ERST_kontoplan.csv");
  // The period starts and ends inside the year, so the book has postings before, within and after
  // it.
  Simple_date const from(2024, 3, 1);
  Simple_date const to(2024, 10, 31);

  test_support::Temp_dir folder;
  {
    // The inner block closes both streams, so the files are complete on disk before the script
    // reads them; the rows below are written in a block for the same reason.
    std::ofstream chart(folder / "kontoplan.csv", std::ios::binary);
    chart << book.cget_layout();
    std::ofstream journal(folder / "posteringer.csv", std::ios::binary);
    journal << book.cget_journal();
  }

  Balance_table_context context;
  context.date_from = from;
  context.date_to = to;
  context.signed_amounts = true;
  context.show_all_accounts = true;
  context.blank_line_after_sum_accounts = false;
  Balance_columns const columns(context);
  {
    std::ofstream rows(folder / "balance_rows.csv", std::ios::binary);
    auto const fill = balance_rows(book, context, columns);
    for (auto const& row : report_test::rows_of(*fill.rows, columns.formats.size())) {
      for (std::size_t column = 0; column < row.size(); ++column)
        rows << (column == 0 ? "" : ";") << u8string_to_string(row[column].text);
      rows << '\n';
    }
  }
  write_erst_csv(folder / "erst.csv", erst_report_records(book, from, to, erst_chart));

  // Starts at a value that is not success, so a status that is never set cannot pass for 0.
  int status = -1;
  auto const output = test_support::run_command(
      "python3 " + (resources.parent_path() / "tests/ravnbok_gui/reports/independent_report_check.py").string() +
          " '" + (folder / "kontoplan.csv").string() + "' '" + (folder / "posteringer.csv").string() + "' '" +
          (resources / "ERST_kontoplan.csv").string() + "' " + from.iso() + " " + to.iso() + " '" +
          (folder / "balance_rows.csv").string() + "' '" + (folder / "erst.csv").string() + "'",
      &status);
  // The output is checked ahead of the status, so what the script printed is shown when the sums
  // disagree.
  EXPECT_EQ(output, "OK\n");
  EXPECT_EQ(status, 0);
}
