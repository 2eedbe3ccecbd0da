// The rows of the posted daybook entries view: every daybook line the book
// ever posted, with its texts as they stood in the daybook and the stamp of
// the posting that took it; where the cursor goes when the view reopens;
// and which voucher the journal is to be opened on from a row.
#pragma once

#include <cstdint>
#include <vector>

#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

// Voucher, date, text, account, VAT code, debit, credit, contra account and
// the posting stamp. The credit heading reads "kredit" without the
// parentheses "(debet)" has.
std::vector<Column_format> journaled_daybook_entries_columns();

// The stored texts as they are: nothing is reformatted.
Table_row journaled_daybook_entry_row(Journaled_daybook_entry const& entry);

// What bounds the widths of the two columns that stretch, the text and the
// posting stamp: their longest texts, measured only as far as they can
// change the columns' widths. The other columns keep the widths they are
// described with, which the stored forms of their numbers fit.
Widest_texts journaled_daybook_entries_bounds(std::vector<Journaled_daybook_entry> const& entries);

// The remembered row within a list of that many rows: a negative one is the
// first, one past the end the last; 0 for an empty list.
long clamped_row(std::int64_t remembered, long rows);

// The voucher or invoice number of the line in that row; empty when the
// row is outside the list or its voucher field names no number.
Transaction_or_invoice_number journal_target(std::vector<Journaled_daybook_entry> const& entries,
                                             std::int64_t row);

}  // namespace quorix
