#include "ravnbok_gui/reports/customer_account_sheet_model.hpp"

#include <set>

#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"

namespace quorix {

std::vector<Column_format> customer_account_sheet_columns()
{
  using enum Column_alignment;
  return {{u8"dato", u8"", right, 10},
          {u8"bilagsnr", u8"", right, 8},
          {u8"tekst", u8"", left, -25},
          {u8"beløb", u8"", right, 14},
          {u8"saldo", u8"", right, 14}};
}

std::vector<Table_row> customer_account_sheet_rows(Book const& book, Customer const& customer)
{
  std::vector<Table_row> rows;
  if (!customer.is_valid()) return rows;
  std::set<Invoice_number> invoices;
  for (auto const& [number, invoice] : book.cget_invoices())
    if (invoice.customer_uuid == customer.internal_uuid) invoices.insert(number);

  Money balance = Money::nullvalue();
  for (auto const& entry : book.cget_journal().get_account_entries(book, book.get_debtor_account_number())) {
    oops::consistency_check(entry.account.is_invoice(), "customer_account_sheet_rows", "ain.is_invoice()");
    if (!invoices.contains(static_cast<Invoice_number>(entry.account))) continue;
    balance += entry.amount;
    rows.push_back({{entry.date.iso_u8string()},
                    {entry.transaction_number.to_u8string()},
                    {entry.text},
                    {entry.amount.to_u8string(true)},
                    {balance.to_u8string(true)}});
  }
  return rows;
}

}  // namespace quorix
