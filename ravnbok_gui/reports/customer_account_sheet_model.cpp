/*
 * Turns a customer into sheet rows in two steps: a light list of journal positions with balances,
 * then cell texts read from the journal through the row source. The postings are found by way of
 * the customer's invoices, as the journal is asked by invoice number.
 */
#include "ravnbok_gui/reports/customer_account_sheet_model.hpp"

#include <algorithm>
#include <utility>

#include "ravnbok_engine/book.hpp"

namespace quorix {

// The order matters beyond this function: the row source fills cells 0 to 4 by it, and the table
// reads the voucher number from column 1 and stretches column 2.
std::vector<Column_format> customer_account_sheet_columns()
{
  using enum Column_alignment;
  return {{u8"dato", u8"", right, 10},
          {u8"bilagsnr", u8"", right, 8},
          {u8"tekst", u8"", left, -25},
          {u8"beløb", u8"", right, 14},
          {u8"saldo", u8"", right, 14}};
}

std::vector<Customer_account_sheet_line> customer_account_sheet_lines(Book const& book, Customer const& customer)
{
  std::vector<Customer_account_sheet_line> lines;
  if (!customer.is_valid()) return lines;
  auto const& journal = book.cget_journal();
  std::vector<std::uint32_t> positions;
  for (auto const& [number, invoice] : book.cget_invoices()) {
    if (invoice.customer_uuid != customer.internal_uuid) continue;
    auto const own = journal.account_positions(book, Account_or_invoice_number(number));
    positions.insert(positions.end(), own.begin(), own.end());
  }
  // Positions arrive invoice by invoice, so they must be sorted before the balances are run up;
  // the sequence number settles equal dates. Postings of 1000 and then -400 give balances of 1000
  // and 600.
  std::ranges::sort(positions, [&journal](std::uint32_t a, std::uint32_t b) {
    return std::pair(journal.date_at(a), journal.sequence_number_at(a)) <
           std::pair(journal.date_at(b), journal.sequence_number_at(b));
  });
  lines.reserve(positions.size());
  journal.for_each_running_balance(positions, Money::nullvalue(), [&lines](std::uint32_t position, Money after) {
    lines.push_back({position, after});
  });
  return lines;
}

std::unique_ptr<Table_row_source> customer_account_sheet_row_source(
    Book const& book, std::vector<Customer_account_sheet_line> lines)
{
  return formatted_rows(std::move(lines),
                        [&journal = book.cget_journal()](Customer_account_sheet_line const& line, Table_row& row) {
                          auto const entry = journal.entry_at(line.position);
                          row[0].text = entry.date.iso_u8string();
                          row[1].text = entry.transaction_number.to_u8string();
                          row[2].text = entry.text;
                          row[3].text = entry.amount.to_u8string(true);
                          row[4].text = line.balance.to_u8string(true);
                        });
}

}  // namespace quorix
