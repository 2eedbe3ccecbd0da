// The figures of one invoice or credit note: the amounts before VAT and the
// VAT per VAT rule, the four sums printed on it, and the balanced daybook
// lines that post it at once. A plain value computed by its constructor from
// the book's chart and VAT codes; it keeps no reference to the book.
#pragma once

#include <map>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/invoice_item.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/vat_codes.hpp"

namespace quorix {

class Book;

struct Invoice_calculation {
  // No lines, not a credit note, every sum the valid zero.
  Invoice_calculation() = default;
  // Lines that are not valid (text lines among them) are left out; an invalid
  // date gives the empty calculation. A VAT code that cannot be invoiced on
  // the date throws std::runtime_error with a Danish text.
  Invoice_calculation(Book const& book, Invoice_number invoice_number, Simple_date invoice_date,
                      std::vector<Invoice_item> const& items, bool is_credit_note);

  bool is_credit_note = false;
  // The amounts before VAT per rule in force on the invoice date; lines whose
  // product has no VAT code count under the rule with the empty code.
  std::map<Vat_spec, Money> subtotals_less_vat_per_vat_code;
  // Only rules with a rate: the VAT of each rule's subtotal.
  std::map<Vat_spec, Money> vat_per_vat_code;
  // Income per account, then VAT per rule, then the invoice's own debtor line.
  std::vector<Daybook_entry> daybook_entries;
  Money vat_liable_subtotal = Money::nullvalue();
  Money vat_total = Money::nullvalue();
  Money vat_free_subtotal = Money::nullvalue();
  Money invoice_total = Money::nullvalue();
};

// The VAT of an amount at a rate in percent, in whole øre with halves away
// from zero. The rate counts as written in the VAT code file (to a ten
// thousandth of a percent), not as the nearest binary fraction, so that a
// half øre is never lost to the representation of a rate such as 7,7.
Money vat_of(Money amount, float percentage);

}  // namespace quorix
