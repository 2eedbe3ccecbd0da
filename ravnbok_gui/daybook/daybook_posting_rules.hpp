// What the daybook view needs to post without a display: the check of the
// rows, with the refusals that a run permission lifts explained to the user,
// and the post-close entries that a posting in a closed book leaves for the
// next period's daybook.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/journal_entry.hpp"

namespace quorix {

class Book;

// The book's check of the rows. A reused voucher number, a posting on the
// period's first or last day and a late voucher are refused with
// std::runtime_error: the check's text and how to allow it, and no line
// number, since the row is not at fault. Every other refusal passes as it
// is; a Journal::daybook_error keeps its line number.
std::vector<Accounting_entry> check_daybook(Book const& book, std::vector<Daybook_entry> const& rows,
                                            std::ostream* warnings);

// The checked postings as daybook lines for the next period: voucher "1",
// dated the day after the period's end, each on its own account, save that
// income and expenses are carried to the carried-result account (their
// result is already in it when the next period opens). A posting on an
// invoice keeps the invoice number. Throws the chart's refusal when it has
// no carried-result account.
std::vector<Daybook_entry> post_close_entries(Book const& book, std::vector<Accounting_entry> const& postings);

// What the printout of a posted daybook ends with: "Bilagsfiler:" and a
// line for each voucher file the posting moved into the book; nothing when
// none moved.
std::u8string posted_voucher_files_text(std::set<Daybook_voucher_record> const& files);

}  // namespace quorix
