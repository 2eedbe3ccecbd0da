// The key table that fills an invoice's templates: the company's invoice
// data, then the invoice's own number, dates, customer, total and payment
// id. The PDF writer adds the page keys as it lays the pages out.
#pragma once

#include <string>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/customer.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/template_substitution.hpp"

namespace quorix {

class Invoice_print_data {
public:
  // What the table takes of the invoice calculation.
  struct Figures {
    bool is_credit_note = false;
    Money invoice_total;
  };

  static inline std::u8string const page_count_key = u8"antalsider";
  static inline std::u8string const page_key = u8"side";

  // The number and invoice date must be valid, and so must the due date
  // unless the document is a credit note.
  Invoice_print_data(Company_information const& company, Invoice_number invoice_number, Simple_date invoice_date,
                     Simple_date due_date, Customer const& customer, std::u8string const& attention,
                     std::u8string const& reference, Figures const& figures, bool draft);

  // The empty text for a key not in the table.
  std::u8string get(std::u8string const& key) const;

  Template_values values;
  // The company pays in by FI payment slip: its payment template applies.
  bool use_fik = false;
};

}  // namespace quorix
