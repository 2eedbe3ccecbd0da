// How the daybook stands while it is typed: whether its rows balance, and
// what the accounts shown in the daybook will stand at once it is posted.
// Each row's share is kept, so a change recomputes only the rows it touched
// on top of the journal balances taken when the grid was filled; the same
// walk keeps each row's VAT cell in step with its account. VAT is split as
// the daybook check posts it (vat_split.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quorix/money.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"

namespace quorix {

class Book;

// One account of the balance line.
struct Balance_record {
  Account_description account;
  // Empty when the journal has nothing on the account.
  Money journal_balance = Money::nullvalue();
  Money current_balance = Money::nullvalue();
};

class Running_balances {
public:
  using Records = std::map<Account_number, Balance_record>;

  // The records of the chart's accounts shown in the daybook, with their
  // journal balances now, as they stand before any row. The book must
  // outlive this object.
  explicit Running_balances(Book const& book);

  // Takes the journal balances again: after the grid is filled anew.
  void rebuild();

  // Recomputes from the rows as they stand. Returns the VAT cells to write
  // first: an empty one takes its account's code, and a row without a valid
  // account loses its code. The balances already count with them.
  std::vector<Cell_write> update(std::vector<Daybook_entry> const& rows);
  // The same after a change of some rows of a grid of row_count rows: only
  // the changed rows are read again (row_at gives a row's cells). A grid
  // whose row count changed is read whole, since its rows moved.
  std::vector<Cell_write> update_rows(std::size_t row_count, std::vector<std::size_t> const& changed,
                                      std::function<Daybook_entry(std::size_t)> const& row_at);

  // Zero exactly when the rows not balanced by their own bank or cash
  // account cancel out.
  Money get_daybook_balance() const { return daybook_balance; }
  Records const& get_balance_record_map() const { return records; }

  // Every current balance back to its journal balance (zero when empty).
  void reset_current_account_balances();
  // Nothing for an account that is not shown.
  void update_account_balance(Account_description const& account, Money amount);

private:
  // What one row adds: to the daybook balance, and to at most three accounts
  // (the posting account, the VAT account, the bank or cash account).
  struct Row_share {
    Money daybook = Money::nullvalue();
    std::array<std::pair<Account_number, Money>, 3> moves{};
  };
  class Row_reader;

  std::vector<Cell_write> update_all(std::size_t row_count, std::function<Daybook_entry(std::size_t)> const& row_at);
  void add(Account_number number, Money amount);
  void apply(Row_share const& share, int sign);

  Book const& book;
  Records records;
  Money daybook_balance = Money::nullvalue();
  std::vector<Row_share> shares;
};

// The balance line under the grid: whether the daybook balances (the
// difference in debit/credit form when not), then one line per shown
// account with the balance it will have.
std::u8string balance_line_text(Money daybook_balance, Running_balances::Records const& records);

// The same text, written anew at every committed cell: an account's line is
// formatted again only when its balance, number or name changed.
class Balance_line {
public:
  std::u8string const& text(Money daybook_balance, Running_balances::Records const& records);

private:
  struct Account_line {
    Account_number number;
    std::u8string name;
    Money balance = Money::nullvalue();
    std::u8string text;
  };
  std::vector<Account_line> lines;
  std::u8string whole;
};

}  // namespace quorix
