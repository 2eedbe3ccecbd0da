/*
 * Prepares the journal for a table: its columns, the order of its rows, the row the cursor starts
 * on, the texts that set the column widths and the menu entries for a row. A column's position is
 * its index in the formats, and a negative position marks one the view leaves out, which the
 * filling and measuring code passes over. The positions chosen by journal_view_rows go on to
 * journal_row_source, which maps each table row to a journal entry and formats it with
 * journal_row.
 */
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
  // Lets journal_row fill all the columns it knows without asking which ones this view has.
  if (column < 0) return;
  auto& cell = row[static_cast<std::size_t>(column)];
  cell.text.assign(text);
  cell.valid = valid;
}

// Fills the cells of the row, which come empty and valid.
void journal_row(Journal_entry const& entry, Layout const& layout, Vouchers const& vouchers,
                 Journal_columns const& columns, Table_row& row)
{
  // Stands in for an account the chart lacks, so the lines below can ask for its name and side
  // without a null test.
  static Account_description const not_in_chart;
  auto const& accounts = layout.cget_account_descriptions();
  auto const* account = &not_in_chart;
  // Only a regular number may be cast to an account number and looked up; anything else keeps the
  // empty description.
  if (entry.account.is_regular()) {
    auto const found = accounts.find(static_cast<Layout::Account_number>(entry.account));
    if (found != accounts.end()) account = &found->second;
  }

  put(row, columns.voucher_column, entry.transaction_number.to_u8string());
  put(row, columns.date_column, entry.date.iso_u8string());
  put(row, columns.text_column, entry.text);
  auto const account_text = entry.account.to_u8string();
  put(row, columns.account_column, account_text);
  // An invoice has no account name, so its number is shown in this column too.
  put(row, columns.account_name_column, entry.account.is_invoice() ? account_text : account->get_account_name());
  if (columns.signed_amount_column >= 0) {
    put(row, columns.signed_amount_column, entry.amount.to_u8string(true));
  } else {
    // Invoices are split as debit accounts, whatever the chart says.
    DK const split(entry.account.is_invoice() || account->is_debit_account(), entry.amount);
    put(row, columns.debit_column, split.debit);
    put(row, columns.credit_column, split.credit);
  }
  // Two files show as "2". A valid voucher without files shows "--" marked invalid, and an entry
  // without a voucher number leaves the cell empty.
  if (int const files = vouchers.number_vouchers_for(entry.transaction_number); files > 0) {
    put(row, columns.files_column, string_to_u8string(std::to_string(files)));
  } else if (entry.transaction_number.is_valid()) {
    put(row, columns.files_column, u8"--", false);
  }
  put(row, columns.post_column, entry.sequence_number.to_u8string());
  put(row, columns.posted_column, entry.timestamp);
}

}  // namespace

// A Sort_order missing from this table would get an empty title ending from journal_title_ending.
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
    // Taken before the push, so it is the index the new format gets. With signed amounts the
    // amount is column 5 and the files 6; with debit and credit these are 5 and 6, and the files
    // move to 7.
    position = static_cast<long>(formats.size());
    formats.push_back({std::move(top), std::move(bottom), alignment, width});
  };
  using enum Column_alignment;
  add(voucher_column, u8"", u8"bilagsnr", right, 8);
  add(date_column, u8"", u8"dato", right, 10);
  add(text_column, u8"", u8"tekst", left, -25);
  add(account_column, u8"", u8"konto", right, 9);
  add(account_name_column, u8"", u8"kontonavn", left, -11);
  // Either the one amount column or the pair is added; journal_row tells the two layouts apart by
  // whether signed_amount_column is set.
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

Journal_view_rows journal_view_rows(Journal const& journal, Journal_panel_context& context)
{
  using Order = Journal::Order;
  // Stays empty for posting order, where the row number already is the journal position and no
  // list is needed.
  std::optional<Order> order;
  switch (context.sort_order) {
  case Sort_order::voucher_order: order = Order::transaction_number; break;
  case Sort_order::date_order: order = Order::date; break;
  case Sort_order::amount_order: order = Order::amount; break;
  case Sort_order::account_order: order = Order::account; break;
  case Sort_order::posting_order: break;
  }
  Journal_view_rows rows{order ? std::optional(journal.positions(*order)) : std::nullopt, {}};
  // A valid voucher number takes precedence over the post number when looking for the cursor's
  // row.
  bool const by_voucher = context.transaction_number.is_valid();
  for (std::size_t row = 0; row < journal.size(); ++row) {
    // With positions 4, 0, 2 the second table row shows journal entry 0.
    auto const position = rows.positions ? (*rows.positions)[row] : static_cast<std::uint32_t>(row);
    if (by_voucher ? journal.transaction_number_at(position) == context.transaction_number
                   : journal.sequence_number_at(position) == context.post_number) {
      // The first match in the chosen order wins, so a voucher with several entries puts the
      // cursor on its topmost row. Without a match the cursor keeps its default.
      rows.cursor.row = static_cast<long>(row);
      break;
    }
  }
  // The voucher number serves one call only; the next one finds the row by post number unless a
  // new voucher is set.
  context.transaction_number = {};
  return rows;
}

std::unique_ptr<Table_row_source> journal_row_source(Journal const& journal, Layout const& layout,
                                                     Vouchers const& vouchers, Journal_columns const& columns,
                                                     std::optional<std::vector<std::uint32_t>> positions)
{
  // Journal, layout and vouchers are captured by reference and must outlive the returned source;
  // the columns are copied.
  auto format = [&journal, &layout, &vouchers, columns](std::uint32_t position, Table_row& row) {
    journal_row(journal.entry_at(position), layout, vouchers, columns, row);
  };
  if (positions) return formatted_rows(std::move(*positions), std::move(format));
  // The row count is fixed here, when the source is made.
  return counted_rows(static_cast<long>(journal.size()),
                      [format = std::move(format)](long row, Table_row& cells) {
                        format(static_cast<std::uint32_t>(row), cells);
                      });
}

Widest_texts journal_column_bounds(Journal const& journal, Layout const& layout, Journal_columns const& columns)
{
  Widest_texts bounds(columns.formats.size());
  auto const add = [&bounds](long column, std::u8string text) {
    if (column >= 0) bounds[static_cast<std::size_t>(column)].texts.push_back(std::move(text));
  };
  // Digits are as wide as each other: the largest numbers are the widest.
  auto const& accounts = layout.cget_account_descriptions();
  // The chart is ordered by number, so its last account has the largest.
  if (!accounts.empty()) add(columns.account_column, accounts.rbegin()->first.to_u8string());
  // Only the names the rows show: a chart's longest name, never posted to,
  // kept room from the texts.
  for (auto const& number : journal.accounts_with_entries())
    if (auto const account = accounts.find(number); account != accounts.end())
      add(columns.account_name_column, account->second.get_account_name());
  auto const largest = journal.largest_numbers();
  add(columns.voucher_column, largest.voucher.to_u8string());
  // Invoice numbers can appear in the voucher, account and account name columns, so the largest
  // one is measured in all three.
  add(columns.voucher_column, largest.invoice.to_u8string());
  add(columns.account_column, largest.invoice.to_u8string());
  add(columns.account_name_column, largest.invoice.to_u8string());
  add(columns.post_column, largest.sequence.to_u8string());
  add(columns.date_column, journal.get_latest_date().iso_u8string());
  // Room for the mark of a missing file and for three digits, without counting any voucher's
  // files.
  add(columns.files_column, u8"--");
  add(columns.files_column, u8"999");
  // Both ends are needed: between -1250000 and 300 the least amount is the wider text. Each is
  // added to debit and credit alike, since the side depends on the account. The range is invalid
  // when there is no amount to measure.
  if (auto const [least, most] = journal.amount_range(); least.is_valid()) {
    for (auto const amount : {least, most}) {
      add(columns.signed_amount_column, amount.to_u8string(true));
      add(columns.debit_column, amount.to_u8string(false));
      add(columns.credit_column, amount.to_u8string(false));
    }
  }
  auto const longest = [&bounds](long column, Longest_texts texts) {
    if (column >= 0) bounds[static_cast<std::size_t>(column)].longest.push_back(std::move(texts));
  };
  if (journal.size() > 0) {
    // The width of free text does not follow from a largest value, so the bounds get functions
    // that fetch the n longest. These refer to the journal, which must outlive the bounds.
    longest(columns.posted_column, [&journal](std::size_t n) { return journal.longest_stamps(n); });
    longest(columns.text_column, [&journal](std::size_t n) { return journal.longest_texts(n); });
  }
  return bounds;
}

Journal_menu_offer journal_menu_offer(std::u8string const& account_cell, std::u8string const& voucher_cell)
{
  // The numbers are parsed back from the row's cells, so the offer rests on what the row shows.
  Transaction_or_invoice_number const voucher(voucher_cell);
  Account_or_invoice_number const account(account_cell);
  bool const invoice = voucher.is_invoice() && voucher.is_valid();
  // A payment posted to an invoice under a voucher of its own: "Vis &konto"
  // opens that invoice, as the view's button does; under the invoice's own
  // voucher "Vis f&aktura" already does.
  bool const other_invoice = account.is_invoice() && account.is_valid() &&
                             !(invoice && static_cast<Invoice_number>(account) == static_cast<Invoice_number>(voucher));
  // An ordinary account under an invoice voucher gets both entries, an invoice under its own
  // voucher only the first, and an invoice paid under a plain voucher only the second.
  return {invoice, !account.is_invoice() || other_invoice};
}

}  // namespace quorix
