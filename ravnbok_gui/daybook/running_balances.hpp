// How the daybook stands while it is typed: whether its rows balance, and
// what the accounts shown in the daybook will stand at once it is posted.
// Every change recomputes all rows from the journal balances taken when the
// grid was filled; the same walk keeps each row's VAT cell in step with its
// account. VAT is split as the daybook check posts it (vat_split.hpp).
#pragma once

#include <map>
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

  // Zero exactly when the rows not balanced by their own bank or cash
  // account cancel out.
  Money get_daybook_balance() const { return daybook_balance; }
  Records const& get_balance_record_map() const { return records; }

  // Every current balance back to its journal balance (zero when empty).
  void reset_current_account_balances();
  // Nothing for an account that is not shown.
  void update_account_balance(Account_description const& account, Money amount);

private:
  void add(Account_number number, Money amount);

  Book const& book;
  Records records;
  Money daybook_balance = Money::nullvalue();
};

}  // namespace quorix
