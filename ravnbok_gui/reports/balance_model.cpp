#include "ravnbok_gui/reports/balance_model.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "quorix/composer.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/dk.hpp"

namespace quorix {

namespace {

enum class Row_kind { account, heading, total, blank };

// A row as the walk of the chart makes it: what its cells are made of when
// it is shown, the account's number and name copied, so that nothing is
// read back from the cells or from a chart that may change meanwhile. A
// row made of nothing is a blank one.
struct Report_row {
  Row_kind kind = Row_kind::blank;
  Account_number account;
  bool zero_is_debit = true;
  std::u8string name;
  Money movement;
  Money balance;
};

// The cells of a row in the report's columns.
class Report_cells {
public:
  Report_cells(Balance_table_context const& context, Balance_columns const& columns)
      : signed_amounts_(context.signed_amounts), columns_(columns)
  {
  }

  void operator()(Report_row const& row, Table_row& cells) const
  {
    if (row.kind == Row_kind::blank) return;
    // A heading's number cell is empty and a total's "*": neither is an
    // account.
    put_text(cells, columns_.account_column,
             row.kind == Row_kind::account ? row.account.to_u8string() : row.kind == Row_kind::total ? u8"*" : u8"");
    put_text(cells, columns_.account_name_column, row.name);
    if (row.kind == Row_kind::heading) return;
    if (signed_amounts_) {
      put_text(cells, columns_.signed_movement_column, row.movement.to_u8string(true));
      put_text(cells, columns_.signed_balance_column, row.balance.to_u8string(true));
      return;
    }
    auto movement = DK(row.zero_is_debit, row.movement);
    auto balance = DK(row.zero_is_debit, row.balance);
    put_text(cells, columns_.movement_debit_column, std::move(movement.debit));
    put_text(cells, columns_.movement_credit_column, std::move(movement.credit));
    put_text(cells, columns_.balance_debit_column, std::move(balance.debit));
    put_text(cells, columns_.balance_credit_column, std::move(balance.credit));
  }

private:
  bool signed_amounts_;
  Balance_columns columns_;
};

Cell_position place_cursor(Balance_fill const& fill, Balance_table_context const& context, long column_count)
{
  auto const row_count = fill.rows->size();
  long const column = 1 <= context.cursor_column && context.cursor_column < column_count
                          ? static_cast<long>(context.cursor_column)
                          : 0;
  if (context.cursor_account.is_valid()) {
    for (long row = 0; row < row_count; ++row) {
      auto const account = fill.accounts[static_cast<std::size_t>(row)];
      if (account.is_valid() && account >= context.cursor_account) return {row, column};
    }
  }
  if (0 <= context.cursor_row && context.cursor_row < row_count) return {static_cast<long>(context.cursor_row), column};
  return {};
}

}  // namespace

Balance_columns::Balance_columns(Balance_table_context const& context)
{
  auto const add = [this](long& position, std::u8string top, std::u8string bottom, Column_alignment alignment,
                          int width) {
    position = static_cast<long>(formats.size());
    formats.push_back({std::move(top), std::move(bottom), alignment, width});
  };
  using enum Column_alignment;
  add(account_column, u8"", u8"konto", right, 9);
  add(account_name_column, u8"", u8"kontonavn", left, -25);
  if (context.signed_amounts) {
    if (!context.hide_movement) add(signed_movement_column, u8"bevægelse", u8"", right, 14);
    add(signed_balance_column, u8"saldo", u8"", right, 14);
  } else {
    if (!context.hide_movement) {
      add(movement_debit_column, u8"bevægelse", u8"debet", right, 13);
      add(movement_credit_column, u8"bevægelse", u8"kredit", right, 13);
    }
    add(balance_debit_column, u8"saldo", u8"debet", right, 13);
    add(balance_credit_column, u8"saldo", u8"kredit", right, 13);
  }
}

Balance_fill balance_rows(Book const& book, Balance_table_context const& context, Balance_columns const& columns)
{
  auto const& layout = book.cget_layout();
  auto const& journal = book.cget_journal();
  bool const headings_and_totals = !context.hide_text_and_sum_accounts;
  std::vector<Report_row> rows;
  auto const add = [&rows](Row_kind kind, Account_description const& account, Money movement, Money balance) {
    rows.push_back({kind, account.get_account_number(), account.is_debit_account(), account.get_account_name(),
                    movement, balance});
  };
  Removable_tracker tracker;
  // Each proper account's amounts in chart order. A sum account adds up
  // those of its range, which is what the journal adds up for it: the same
  // amounts, without walking the accounts' entries again for each sum (the
  // debtor account's are every invoice's).
  struct Amounts {
    Account_number number;
    Money movement;
    Money balance;
  };
  std::vector<Amounts> proper;

  for (auto const& [number, account] : layout.cget_account_descriptions()) {
    Money movement;
    Money balance;
    if (account.is_proper_account()) {
      journal.get_account_movement_and_balance(book, Account_or_invoice_number(number), context.date_from,
                                               context.date_to, &movement, &balance);
      proper.push_back({number, movement, balance});
      if (balance.is_valid() || context.show_all_accounts) add(Row_kind::account, account, movement, balance);
    } else if (account.is_text_account()) {
      if (headings_and_totals) add(Row_kind::heading, account, movement, balance);
    } else if (account.is_sum_account() && headings_and_totals) {
      auto const start = account.get_sum_from();
      auto const start_account = layout.get_account_description(start);
      bool const starts_at_heading = !start_account.is_valid() || start_account.is_text_account();
      // The chart is walked in rising numbers, and a sum's range lies below
      // its own number: every account of it is already in.
      auto member = std::partition_point(proper.begin(), proper.end(),
                                         [start](Amounts const& amounts) { return amounts.number < start; });
      for (; member != proper.end(); ++member) {
        movement += member->movement;
        balance += member->balance;
      }
      if (balance.is_valid() || context.show_all_accounts) {
        add(Row_kind::total, account, movement, balance);
        if (context.blank_line_after_sum_accounts) rows.emplace_back();
        if (starts_at_heading) tracker.not_removable(start);
      } else if (starts_at_heading) {
        tracker.maybe_removable(start);
      }
    }
  }

  Balance_fill fill;
  std::erase_if(rows, [&tracker](Report_row const& row) {
    return row.kind == Row_kind::heading && tracker.is_removable(row.account);
  });
  fill.accounts.reserve(rows.size());
  for (auto const& row : rows)
    fill.accounts.push_back(row.kind == Row_kind::account ? row.account : Account_number());
  fill.rows = formatted_rows(std::move(rows), Report_cells(context, columns));
  fill.cursor = place_cursor(fill, context, static_cast<long>(columns.formats.size()));
  return fill;
}

std::u8string balance_heading(Simple_date from, Simple_date to)
{
  return composer() << "Resultat og balance for perioden " << from.iso() << " til " << to.iso();
}

}  // namespace quorix
