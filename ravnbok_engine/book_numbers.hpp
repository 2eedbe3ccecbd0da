// The numbers of the books, each a bounded integer of its own range: a number
// out of range or unreadable is invalid rather than an error, and numbers of
// different kinds are different types. An invoice's number as the user
// writes it, with its "F", is Invoice_number (invoice_number.hpp).
#pragma once

#include "quorix/bounded_int.hpp"

namespace quorix {

// An account of the chart, as the daybook and the journal name it.
using Account_number = bounded_int<1, 99999, 0>;
// A voucher: the number that holds the postings of one transaction together.
using Transaction_number = bounded_int<1, 99999999, 0>;
// A line's place in the journal.
using Sequence_number = bounded_int<1, 999999, 0>;
// The number of an invoice without its "F".
using Invoice_serial = bounded_int<1, 9999999, 0>;
// A line of the standard chart of the Danish Business Authority (ERST).
using ERST_number = bounded_int<1, 9999, 0>;
// The payment term of an invoice.
using Payment_term_days = bounded_int<0, 365, 0>;

}  // namespace quorix
