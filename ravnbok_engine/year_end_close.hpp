// The close of a book's period: whether a book may be closed, the opening
// daybook entries that carry its balances and open invoices into the next
// period, and the close itself, which creates the next period's book and
// marks the old one closed. The dialogue that asks for the new name and
// last day is the GUI's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book.hpp"

namespace quorix {

struct General_settings;
struct Temporary_settings;
class Ravnbok_user_files;

// The entries with anything to post; a voucher number and a date alone do
// not count.
int significant_entries(std::vector<Daybook_entry> const& entries);

// Refuses, with the Danish reason, a book that may not be closed: its chart
// lacks the result accounts, it is write-protected or closed, or its daybook
// holds lines or voucher files not yet posted.
void check_book_may_be_closed(Book const& book);

struct Opening_entries {
  // All with voucher number "1", dated the first day of the next period.
  std::vector<Daybook_entry> entries;
  // Copies of the invoices that are still open.
  std::map<Invoice_number, Invoice> open_invoices;
};

// The first day of the period after the book's.
Simple_date next_period_first_day(Book const& book);

// The balance sheet accounts with a balance, the open amount of each open
// invoice in place of the debtor collective account, and last the period's
// result on the carried-result account, also when it is zero. Throws the
// Danish message naming the difference when they do not net to zero.
Opening_entries opening_entries(Book const& book);

// Creates the next period's book from the old one's chart, VAT codes,
// customers, products, debtor settings, company data, open invoices and
// opening entries, and marks the old book closed, the two as one commit: a
// failure or a crash leaves the old book open and no new one, or both.
Book close_book(Book& old_book, Ravnbok_user_files& user_files, General_settings const& general_settings,
                Temporary_settings const& temporary_settings, std::u8string const& new_name, Simple_date new_end);

}  // namespace quorix
