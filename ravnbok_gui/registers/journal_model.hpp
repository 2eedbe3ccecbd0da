// The rows of the journal view: every posted entry in one of five orders,
// with its account's name, its amount signed or split into debit and
// credit, and how many voucher files its voucher has, made when a row is
// shown; where the cursor goes after a fill; and what the right-click menu
// of a row offers. The
// view's remembered state, which the main window keeps, lives here too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

class Journal;
class Layout;
class Vouchers;

struct Journal_panel_context {
  // The values are fixed: the drop-down list shows them in another order.
  enum class Sort_order { posting_order = 0, date_order = 1, voucher_order = 2, amount_order = 3, account_order = 4 };

  Sort_order sort_order = Sort_order::posting_order;
  // A one-shot request to put the cursor on the voucher's first row; every
  // fill empties it.
  Transaction_or_invoice_number transaction_number;
  // The entry the cursor was last on.
  Sequence_number post_number;
  bool signed_amounts = false;
};

// The drop-down list's entries in their order, and the title ending of each.
struct Journal_order_choice {
  std::u8string_view text;
  Journal_panel_context::Sort_order order;
  std::u8string_view title_ending;
};
extern Journal_order_choice const journal_order_choices[5];
std::u8string_view journal_title_ending(Journal_panel_context::Sort_order order);

// 9 columns with signed amounts, else 10.
struct Journal_columns {
  explicit Journal_columns(bool signed_amounts);

  long voucher_column = -1;
  long date_column = -1;
  long text_column = -1;
  long account_column = -1;
  long account_name_column = -1;
  long signed_amount_column = -1;
  long debit_column = -1;
  long credit_column = -1;
  long files_column = -1;
  long post_column = -1;
  long posted_column = -1;
  std::vector<Column_format> formats;

  friend bool operator==(Journal_columns const&, Journal_columns const&) = default;
};

// The view's rows: every entry of the journal by its position in the
// journal, in the context's order, and where the cursor goes: the first
// row of the requested voucher, else the row of the remembered entry, else
// row 0, always in column 0. Consumes the context's voucher request. In
// posting order, the journal's own, no positions are made: row r is the
// entry at position r.
struct Journal_view_rows {
  std::optional<std::vector<std::uint32_t>> positions;
  Cell_position cursor;
};
Journal_view_rows journal_view_rows(Journal const& journal, Journal_panel_context& context);

// The rows' cells, made from the journal's entries when they are shown. A
// voucher without files shows "--" marked not valid, so that it stands
// out. The journal, chart and vouchers must outlive the source.
std::unique_ptr<Table_row_source> journal_row_source(Journal const& journal, Layout const& layout,
                                                     Vouchers const& vouchers, Journal_columns const& columns,
                                                     std::optional<std::vector<std::uint32_t>> positions);

// Per column, the texts that bound its content, so that the grid sizes its
// columns without formatting every row: the chart's numbers and names, the
// largest numbers, the smallest and the largest amount, and the posting
// stamps and texts, longest first, from the journal, which must outlive the
// grid's rows.
Widest_texts journal_column_bounds(Journal const& journal, Layout const& layout, Journal_columns const& columns);

// What the right-click menu offers besides "&Bilagsfiler", from the cells
// of the cursor row: the invoice when the voucher is an invoice number, the
// account unless it is that same invoice.
struct Journal_menu_offer {
  bool invoice = false;
  bool account = false;

  friend bool operator==(Journal_menu_offer const&, Journal_menu_offer const&) = default;
};
Journal_menu_offer journal_menu_offer(std::u8string const& account_cell, std::u8string const& voucher_cell);

}  // namespace quorix
