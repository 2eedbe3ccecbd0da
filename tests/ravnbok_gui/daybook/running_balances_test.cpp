/*
 * Checks the balances shown beneath the daybook while its rows are being typed. Running_balances
 * starts from the book's journal balances and adds what the rows would move, VAT and contra
 * account included; its updates also return the VAT cells that should be rewritten. The tests
 * compare these movements with fixed amounts, with what the book's own check would post, and with
 * a fresh walk over the same rows after single changes. The last ones check the balance line made
 * from the result, both written whole and from kept lines.
 */
#include "ravnbok_gui/daybook/running_balances.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

// What the rows moved on each shown account: current less journal balance.
std::map<int, std::string> movements(Running_balances const& balances)
{
  // Accounts that did not move are left out, so an expected map needs to name only those that did,
  // and an empty map means that nothing moved.
  std::map<int, std::string> moved;
  for (auto const& [number, record] : balances.get_balance_record_map()) {
    auto const movement = record.current_balance - record.journal_balance;
    if (!movement.is_null()) moved[static_cast<int>(number.get_value())] = movement.to_string();
  }
  return moved;
}

class Running_balances_test : public testing::Test {
protected:
  Test_book test_book;
  // Refers to the member above and must stay below it. Being const, it lets the tests read the
  // book but not change it.
  Book const& book = test_book.book;
};

TEST_F(Running_balances_test, RecordsHoldTheShownAccountsWithTheirJournalBalances)
{
  Running_balances const balances(book);
  std::map<int, std::string> journal;
  for (auto const& [number, record] : balances.get_balance_record_map()) {
    // The map's key and the account held in the record must be the same number.
    EXPECT_EQ(record.account.get_account_number(), number);
    journal[static_cast<int>(number.get_value())] = record.journal_balance.to_string();
  }
  // 5950 is not shown; text and sum lines never are.
  std::map<int, std::string> const expected{
      {1000, "-400,00"}, {1100, ""}, {1200, ""},  {1300, "1.000,00"}, {1400, ""},     {1410, ""},
      {5600, "500,00"},  {5800, "200,00"}, {5820, "-1.200,00"}, {5900, ""}, {6000, "-100,00"}, {6010, ""}};
  // The accounts without postings read as an empty text, not as "0,00". The others add up to zero:
  // 1.000 + 500 + 200 - 400 - 1.200 - 100.
  EXPECT_EQ(journal, expected);
}

TEST_F(Running_balances_test, RowsMoveTheShownAccountsAndTheDaybookBalance)
{
  // The arguments of row are voucher number, date, account, VAT code, debit, credit and contra
  // account. Debit moves an account up and credit moves it down.
  struct Case {
    char const* what;
    std::vector<Daybook_entry> rows;
    // What the rows lack in being balanced, with D for too much debit and K for too much credit.
    std::string daybook_balance;
    std::map<int, std::string> moved;
  };
  // With 25 % VAT, 125,00 splits into 100,00 and 25,00. With 12,5 %, 100,01 holds 100,01 * 12,5 /
  // 112,5 = 11,11 of VAT, and the remaining 88,90 goes to the account, so the parts still add up.
  // For the entertainment account 1.000,00 holds 200,00 of VAT, of which a quarter, 50,00, is
  // deducted and 950,00 stays. A row with an unknown or empty account still counts in the daybook
  // balance but moves no account.
  Case const cases[] = {
      {"VAT taken from the account's code, bank takes the gross amount",
       {row("20", "2024-04-02", "1200", "", "125,00", "", "5820")},
       "0,00",
       {{1200, "100,00"}, {6010, "25,00"}, {5820, "-125,00"}}},
      {"a voucher of two rows without bank",
       {row("20", "2024-04-02", "1300", "", "100,00", "", ""), row("20", "2024-04-02", "5800", "", "", "100,00", "")},
       "0,00",
       {{1300, "100,00"}, {5800, "-100,00"}}},
      {"a voucher that does not balance",
       {row("20", "2024-04-02", "1300", "", "100,00", "", ""), row("20", "2024-04-02", "5800", "", "", "90,00", "")},
       "D 10,00",
       {{1300, "100,00"}, {5800, "-90,00"}}},
      {"an account the chart lacks: the bank is not touched", {row("20", "2024-04-02", "9999", "I", "50,00", "", "5820")},
       "D 50,00", {}},
      {"no account at all", {row("20", "2024-04-02", "", "", "", "50,00", "b")}, "K 50,00", {}},
      {"an invoice settled from the bank: the debtor account takes it",
       {row("20", "2024-04-02", "F7", "", "", "500,00", "5820")},
       "0,00",
       {{5600, "-500,00"}, {5820, "500,00"}}},
      {"12,5 % of 100,01", {row("20", "2024-04-02", "1400", "B", "100,01", "", "b")}, "0,00",
       {{1400, "88,90"}, {6010, "11,11"}, {5820, "-100,01"}}},
      {"a code whose rules start later", {row("20", "2024-04-02", "1410", "L", "100,00", "", "b")}, "0,00",
       {{1410, "100,00"}, {5820, "-100,00"}}},
      {"debit and credit on one row", {row("20", "2024-04-02", "1300", "", "100,00", "30,00", "")}, "D 70,00",
       {{1300, "70,00"}}},
      {"an unreadable amount counts as none", {row("20", "2024-04-02", "1300", "", "1x0", "", "5820")}, "0,00", {}},
      {"a row without a date takes today's VAT", {row("20", "", "1200", "I", "125,00", "", "5820")}, "0,00",
       {{1200, "100,00"}, {6010, "25,00"}, {5820, "-125,00"}}},
      // Only a quarter of the VAT on entertainment is deducted; the rest
      // stays an expense, as the posting will have it.
      {"the deduction factor counts", {row("20", "2024-04-02", "1100", "R", "1.000,00", "", "5820")}, "0,00",
       {{1100, "950,00"}, {6010, "50,00"}, {5820, "-1.000,00"}}},
      // Account 5900 has the shortcut "5800": a cell holding 5800 still means
      // account 5800.
      {"an account number is read as a number first", {row("20", "2024-04-02", "1300", "", "100,00", "", "5800")},
       "0,00", {{1300, "100,00"}, {5800, "-100,00"}}},
      {"names and shortcuts", {row("20", "2024-04-02", "husleje", "", "100,00", "", "B")}, "0,00",
       {{1300, "100,00"}, {5820, "-100,00"}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so nothing is carried over from the rows before.
    Running_balances balances(book);
    balances.update(c.rows);
    EXPECT_EQ(balances.get_daybook_balance().to_DK_string(), c.daybook_balance);
    EXPECT_EQ(movements(balances), c.moved);
  }
}

TEST_F(Running_balances_test, EachRunStartsFromTheJournal)
{
  Running_balances balances(book);
  std::vector rows{row("20", "2024-04-02", "1300", "", "100,00", "", "5820")};
  balances.update(rows);
  // The second run must give 40,00 and not 140,00, which is what adding to the first run would
  // give.
  rows[0].debit = u8"40,00";
  balances.update(rows);
  EXPECT_EQ(movements(balances), (std::map<int, std::string>{{1300, "40,00"}, {5820, "-40,00"}}));
  // The journal holds -1.200,00 on 5820, and the row takes 40,00 more.
  EXPECT_EQ(balances.get_balance_record_map().at(Account(5820)).current_balance.to_string(), "-1.240,00");
  // An account without postings starts from zero, not from nothing.
  EXPECT_EQ(balances.get_balance_record_map().at(Account(1100)).current_balance.to_string(), "0,00");
}

TEST_F(Running_balances_test, VatCellsFollowTheAccount)
{
  struct Case {
    char const* account;
    char const* vat_code;
    // The texts to be put in the row's VAT cell. No text means that the cell is left alone, while
    // one empty text means that it is cleared.
    std::vector<std::string> writes;
  };
  // An empty cell is filled with the account's own code. A code beside an unknown or empty account
  // is cleared, but a cell that is already empty gives no write.
  Case const cases[] = {
      {"1200", "", {"I"}},
      // A code typed over the account's own is the user's to keep.
      {"1200", "U", {}},
      {"1300", "", {}},
      {"9999", "I", {""}},
      {"", "U", {""}},
      {"", "", {}},
      {"F7", "", {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.account) + "/" + c.vat_code);
    Running_balances balances(book);
    // The row in front needs no write, so a write that names row 0 instead of row 1 would show
    // that rows are counted wrongly.
    auto const writes = balances.update(
        {row("20", "2024-04-02", "1300", "", "1,00", "", ""), row("20", "2024-04-02", c.account, c.vat_code, "", "1,00", "")});
    std::vector<std::string> texts;
    for (auto const& write : writes) {
      EXPECT_EQ(write.row, 1u);
      EXPECT_EQ(write.column, Daybook_column::vat_code);
      texts.push_back(u8string_to_string(write.text));
    }
    EXPECT_EQ(texts, c.writes);
  }
}

// The balance line once showed VAT without the deduction factor, so what it
// promised differed from what posting then wrote. Both now split alike.
TEST_F(Running_balances_test, AgreesWithWhatTheCheckWouldPost)
{
  // The amounts are chosen so that the VAT does not come out in whole øre: a fifth of 333,33 is
  // 66,666. A difference in rounding between the two ways would show here. Voucher 22 balances
  // over two rows without a contra account.
  std::vector const rows{
      row("20", "2024-04-02", "1100", "R", "333,33", "", "5820"), row("21", "2024-04-03", "1000", "U", "", "999,99", "b"),
      row("22", "2024-04-04", "1400", "B", "100,01", "", ""),      row("22", "2024-04-04", "kasse", "", "", "100,01", ""),
      row("23", "2024-04-05", "F7", "", "", "500,00", "5820")};
  Running_balances balances(book);
  // The VAT codes are already in place, so there is nothing to write back, and both ways read the
  // same cells.
  EXPECT_TRUE(balances.update(rows).empty());
  EXPECT_TRUE(balances.get_daybook_balance().is_null());

  std::map<int, std::string> posted;
  std::map<int, Money> sums;
  for (auto const& p : book.check(rows, nullptr)) {
    // The check posts to the invoice number itself, while the balances show the debtor account
    // 5600, so invoices are gathered there before comparing.
    auto const number = p.account.is_invoice() ? 5600 : static_cast<int>(p.account.get_value());
    sums[number] += p.amount;
  }
  // Sums of zero are dropped because movements drops them too.
  for (auto const& [number, sum] : sums)
    if (!sum.is_null()) posted[number] = sum.to_string();
  EXPECT_EQ(movements(balances), posted);
}

TEST_F(Running_balances_test, AccountsCanBeMovedByHand)
{
  Running_balances balances(book);
  EXPECT_TRUE(movements(balances).empty());
  balances.update_account_balance(book.cget_layout().get_account_description(Account(1100)), Money(5));
  // 5950 is not among the shown accounts, so moving it changes nothing and raises no error.
  balances.update_account_balance(book.cget_layout().get_account_description(Account(5950)), Money(5));
  EXPECT_EQ(movements(balances), (std::map<int, std::string>{{1100, "5,00"}}));
  // Puts the current balances back to those of the journal.
  balances.reset_current_account_balances();
  EXPECT_TRUE(movements(balances).empty());
}

// The grid recomputes only the rows a change touched: after any run of
// changes the balances are those of a walk over all rows.
TEST_F(Running_balances_test, ChangedRowsAloneGiveWhatAWholeWalkGives)
{
  std::vector rows{row("20", "2024-04-02", "1200", "I", "125,00", "", "5820"),
                   row("21", "2024-04-03", "1300", "", "100,00", "", ""),
                   row("21", "2024-04-03", "kasse", "", "", "100,00", ""), row("", "", "", "", "", "", "")};
  // Holds the rows by reference, so every later call reads the cells as they stand then.
  auto const at = [&rows](std::size_t r) { return rows[r]; };
  Running_balances step_by_step(book);
  // Nothing has been read yet, so all four rows are taken in although no row is named as changed.
  step_by_step.update_rows(rows.size(), {}, at);

  struct Change {
    std::size_t row;
    Daybook_column column;
    char const* text;
  };
  // The first change leaves voucher 21 with 100,00 against 90,00, so the daybook is out by D
  // 10,00. The changes to row 3 build an invoice payment cell by cell, passing through rows that
  // are only half filled.
  Change const changes[] = {{2, Daybook_column::credit, "90,00"}, {0, Daybook_column::account, "1400"},
                            {0, Daybook_column::vat_code, ""},     {3, Daybook_column::account, "F7"},
                            {3, Daybook_column::credit, "500,00"}, {3, Daybook_column::contra_account, "b"},
                            {1, Daybook_column::account, ""}};
  for (auto const& change : changes) {
    SCOPED_TRACE(std::to_string(change.row) + ": " + change.text);
    cell(rows[change.row], change.column) = u8(change.text);
    for (auto const& write : step_by_step.update_rows(rows.size(), {change.row}, at)) {
      EXPECT_EQ(write.row, change.row) << "only the changed row is read";
      // Written back before the comparison, so that the whole walk below reads the same VAT cells
      // as the stepwise one.
      cell(rows[write.row], write.column) = write.text;
    }
    // The reference result: a new object that has seen none of the steps.
    Running_balances whole(book);
    whole.update(rows);
    EXPECT_EQ(step_by_step.get_daybook_balance(), whole.get_daybook_balance());
    EXPECT_EQ(movements(step_by_step), movements(whole));
  }
  // A row more: every row is read again, since rows may have moved.
  rows.insert(rows.begin(), row("19", "2024-04-01", "1300", "", "10,00", "", ""));
  // No row is named as changed; the count going from four to five is what makes every row be read
  // again.
  step_by_step.update_rows(rows.size(), {}, at);
  Running_balances whole(book);
  whole.update(rows);
  EXPECT_EQ(step_by_step.get_daybook_balance(), whole.get_daybook_balance());
  EXPECT_EQ(movements(step_by_step), movements(whole));
}

TEST_F(Running_balances_test, TheBalanceLineNamesTheDifferenceAndEveryShownAccount)
{
  Running_balances balances(book);
  balances.update({row("20", "2024-04-02", "1300", "", "150,00", "", "")});
  // In the line a negative balance becomes K and a positive one D, while zero has no letter:
  // -400,00 reads "K 400,00".
  auto const text = u8string_to_string(balance_line_text(balances.get_daybook_balance(), balances.get_balance_record_map()));
  EXPECT_TRUE(text.starts_with("Kladden er ikke i balance; ubalancen er D 150,00\n"
                               "1000, Salg: K 400,00\n"
                               "1100, Repræsentation: 0,00\n"))
      << text;
  // 1.000,00 from the journal and 150,00 from the row. The line breaks around the text make sure
  // that it is a whole line.
  EXPECT_NE(text.find("\n1300, Husleje: D 1.150,00\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n6010, Købsmoms: 0,00\n")) << text;
  // With the bank as contra account the same amount balances, and the opening line no longer names
  // a difference.
  balances.update({row("20", "2024-04-02", "1300", "", "150,00", "", "5820")});
  EXPECT_TRUE(u8string_to_string(balance_line_text(balances.get_daybook_balance(), balances.get_balance_record_map()))
                  .starts_with("Kladden er i balance\n1000, Salg: K 400,00\n"));
}

// The balance line is written anew at every committed cell from the lines
// kept of the last one: it must read as if written whole.
TEST_F(Running_balances_test, TheKeptBalanceLineReadsAsTheWholeOne)
{
  Running_balances balances(book);
  // One object is used for all the calls, since what is tested is the text it keeps from one call
  // to the next.
  Balance_line line;
  auto const same = [&] {
    return line.text(balances.get_daybook_balance(), balances.get_balance_record_map()) ==
           balance_line_text(balances.get_daybook_balance(), balances.get_balance_record_map());
  };
  // The first call has no earlier lines to build on.
  EXPECT_TRUE(same());
  balances.update({row("20", "2024-04-02", "1300", "", "150,00", "", "")});
  EXPECT_TRUE(same());
  balances.update({row("20", "2024-04-02", "1300", "", "150,00", "", "5820")});
  EXPECT_TRUE(same());
  // An update without rows takes away the earlier movements, so lines that had changed must change
  // back.
  balances.update({});
  EXPECT_TRUE(same()) << "back to the journal balances";
}

}  // namespace
