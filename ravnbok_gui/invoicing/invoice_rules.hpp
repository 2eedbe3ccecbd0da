// What the two invoice dialogues hold of the invoice or credit note being
// written, and the checks it passes before it is posted: the form, the
// invoice number, a possible double record and the daybook check of its
// entries. Each check throws std::runtime_error with a Danish text at the
// first problem; where the user may go on against a warning it asks first.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/customer.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_engine/invoice_calculation.hpp"
#include "ravnbok_engine/invoice_item.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_gui/user_question.hpp"

namespace quorix {

class Book;
class Daybook_vouchers;

struct Invoice_draft {
  Invoice_number invoice_number;
  Customer customer;
  // In their printed order; text lines among them.
  std::vector<Invoice_item> items;
  Invoice_calculation calculation;
  Simple_date invoice_date;
  Simple_date due_date;  // none for a credit note
  bool is_credit_note = false;

  // Nothing the user would lose on closing: no customer, no lines. Dates
  // and the number alone do not count.
  bool is_clean() const;
  // The total as the book records it: negative for a credit note.
  Money signed_total() const;
  // The book's record of the draft once posted.
  Invoice record() const;
};

// The form: customer, dates within the book's period, due date, lines; then
// check_invoice_number. Changes nothing.
void sanity_check(Book const& book, Invoice_draft const& draft, User_question const& ask);

// A number the journal already uses is refused; one that does not follow the
// highest used number is asked about.
void check_invoice_number(Book const& book, Invoice_number number, User_question const& ask);

// Asks once for every recorded invoice of the same customer, date and signed
// total; any answer but going on ends the posting.
void check_double_invoice_record(Book const& book, Invoice_draft const& draft, User_question const& ask);

// The daybook check of the entries with the invoice's own voucher files. The
// refusals that a run permission lifts say where to lift it; a reused voucher
// number cannot pass the number check and is an internal error.
std::vector<Accounting_entry> check_invoice_posting(Book const& book, std::vector<Daybook_entry> const& entries,
                                                    Daybook_vouchers const& vouchers, Invoice_number number);

// Whether the dialogue may close: at once when clean, else after the user
// chose to drop the invoice.
bool may_close_invoice(Invoice_draft const& draft, User_question const& ask);

// The line that editing, deleting or moving up acts on: the selection must
// lie in one row that holds a line, and for moving up not the first.
std::optional<std::size_t> selected_invoice_line(bool selection_valid, int row_top, int row_bottom,
                                                 std::size_t line_count, bool move_up);

}  // namespace quorix
