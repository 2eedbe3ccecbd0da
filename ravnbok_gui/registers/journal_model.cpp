#include "ravnbok_gui/registers/journal_model.hpp"

#include <utility>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/vouchers.hpp"
#include "ravnbok_gui/reports/dk.hpp"

namespace quorix {

namespace {

using Sort_order = Journal_panel_context::Sort_order;

void put(Table_row& row, long column, std::u8string_view text, bool valid = true)
{
  if (column < 0) return;
  auto& cell = row[static_cast<std::size_t>(column)];
  cell.text.assign(text);
  cell.valid = valid;
}

// Fills every cell of the row, which is reused from entry to entry.
void journal_row(Journal_entry const& entry, Layout const& layout, Vouchers const& vouchers,
                 Journal_columns const& columns, Table_row& row)
{
  static Account_description const not_in_chart;
  auto const& accounts = layout.cget_account_descriptions();
  auto const* account = &not_in_chart;
  if (entry.account.is_regular()) {
    auto const found = accounts.find(static_cast<Layout::Account_number>(entry.account));
    if (found != accounts.end()) account = &found->second;
  }

  for (auto& cell : row) {
    cell.text.clear();
    cell.valid = true;
  }
  put(row, columns.voucher_column, entry.transaction_number.to_u8string());
  put(row, columns.date_column, entry.date.iso_u8string());
  put(row, columns.text_column, entry.text);
  auto const account_text = entry.account.to_u8string();
  put(row, columns.account_column, account_text);
  put(row, columns.account_name_column, entry.account.is_invoice() ? account_text : account->get_account_name());
  if (columns.signed_amount_column >= 0) {
    put(row, columns.signed_amount_column, entry.amount.to_u8string(true));
  } else {
    DK const split(entry.account.is_invoice() || account->is_debit_account(), entry.amount);
    put(row, columns.debit_column, split.debit);
    put(row, columns.credit_column, split.credit);
  }
  if (int const files = vouchers.number_vouchers_for(entry.transaction_number); files > 0) {
    put(row, columns.files_column, string_to_u8string(std::to_string(files)));
  } else if (entry.transaction_number.is_valid()) {
    put(row, columns.files_column, u8"--", false);
  }
  put(row, columns.post_column, entry.sequence_number.to_u8string());
  put(row, columns.posted_column, entry.timestamp);
}

}  // namespace

Journal_order_choice const journal_order_choices[5] = {
    {u8"bilagsorden", Sort_order::voucher_order, u8"bilagsorden"},
    {u8"posteringsorden", Sort_order::posting_order, u8"posteringsorden"},
    {u8"datoorden", Sort_order::date_order, u8"datoorden"},
    {u8"efter beløb", Sort_order::amount_order, u8"ordnet efter beløb"},
    {u8"efter kontonummer", Sort_order::account_order, u8"ordnet efter konto- og fakturanummer"},
};

std::u8string_view journal_title_ending(Sort_order order)
{
  for (auto const& choice : journal_order_choices)
    if (choice.order == order) return choice.title_ending;
  return {};
}

Journal_columns::Journal_columns(bool signed_amounts)
{
  auto const add = [this](long& position, std::u8string top, std::u8string bottom, Column_alignment alignment,
                          int width) {
    position = static_cast<long>(formats.size());
    formats.push_back({std::move(top), std::move(bottom), alignment, width});
  };
  using enum Column_alignment;
  add(voucher_column, u8"", u8"bilagsnr", right, 8);
  add(date_column, u8"", u8"dato", right, 10);
  add(text_column, u8"", u8"tekst", left, -25);
  add(account_column, u8"", u8"konto", right, 9);
  add(account_name_column, u8"", u8"kontonavn", left, -11);
  if (signed_amounts) {
    add(signed_amount_column, u8"beløb", u8"", right, 14);
  } else {
    add(debit_column, u8"til", u8"(debet)", right, 13);
    add(credit_column, u8"fra", u8"(kredit)", right, 13);
  }
  add(files_column, u8"filer", u8"", right, 5);
  add(post_column, u8"", u8"post", right, 6);
  add(posted_column, u8"", u8"bogført", left, -15);
}

Cell_position journal_rows(std::vector<Journal_entry> const& entries, Layout const& layout, Vouchers const& vouchers,
                           Journal_panel_context& context, Journal_columns const& columns, Row_sink const& add_row)
{
  Cell_position cursor;
  Table_row row(columns.formats.size());
  bool found = false;
  long index = 0;
  for (auto const& entry : entries) {
    journal_row(entry, layout, vouchers, columns, row);
    add_row(row);
    if (!found) {
      found = context.transaction_number.is_valid() ? entry.transaction_number == context.transaction_number
                                                    : entry.sequence_number == context.post_number;
      if (found) cursor.row = index;
    }
    ++index;
  }
  context.transaction_number = {};
  return cursor;
}

Cell_position journal_rows(Journal const& journal, Layout const& layout, Vouchers const& vouchers,
                           Journal_panel_context& context, Journal_columns const& columns, Row_sink const& add_row)
{
  auto const& all = journal.get_all_entries();
  auto const rows = [&](std::vector<Journal_entry> const& entries) {
    return journal_rows(entries, layout, vouchers, context, columns, add_row);
  };
  switch (context.sort_order) {
  case Sort_order::voucher_order: return rows(Journal::sort_by_transaction_number(all));
  case Sort_order::date_order: return rows(Journal::sort_by_date(all));
  case Sort_order::amount_order: return rows(Journal::sort_by_amount(all));
  case Sort_order::account_order: return rows(Journal::sort_by_account_number(all));
  case Sort_order::posting_order: break;
  }
  return rows(all);
}

Journal_menu_offer journal_menu_offer(std::u8string const& account_cell, std::u8string const& voucher_cell)
{
  Transaction_or_invoice_number const voucher(voucher_cell);
  Account_or_invoice_number const account(account_cell);
  bool const invoice = voucher.is_invoice() && voucher.is_valid();
  // A payment posted to an invoice under a voucher of its own: "Vis &konto"
  // opens that invoice, as the view's button does; under the invoice's own
  // voucher "Vis f&aktura" already does.
  bool const other_invoice = account.is_invoice() && account.is_valid() &&
                             !(invoice && static_cast<Invoice_number>(account) == static_cast<Invoice_number>(voucher));
  return {invoice, !account.is_invoice() || other_invoice};
}

}  // namespace quorix
