// The dialogue that books an invoice or credit note issued outside the
// program: customer, invoice date, due date and lines as for a new invoice,
// the issued document attached as voucher files, posted under the book's
// next invoice number without a PDF of its own. The invoice date is warned
// about when the user has typed it. After a posting it empties itself for
// the next invoice and stays open.
#pragma once

#include <functional>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/temporary_directory.hpp"
#include "ravnbok_gui/invoicing/invoice_dialogue_base.hpp"
#include "ravnbok_gui/invoicing/record_invoice_rules.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"

namespace quorix {

class Label;
struct Temporary_settings;

class Record_invoice_dialogue : public Invoice_dialogue_base {
public:
  Record_invoice_dialogue(Book& book, General_settings const& settings, Temporary_settings const& permissions);
  ~Record_invoice_dialogue() override;

  void update() override;
  // The invoice date field's action: when the user has typed a date, not
  // at every key.
  void invoice_date_committed();
  void handle_vouchers();
  void commit();
  void clean();

  Daybook_vouchers const& attached_vouchers() const { return vouchers; }
  Simple_date warned_date() const { return date_warnings.warned_date(); }
  interpreted_input_field<Simple_date>& invoice_date_input() const { return *invoice_date_field; }
  interpreted_input_field<Simple_date>& due_date_input() const { return *due_date_field; }

private:
  void make_upper_fields(int height);
  void make_lower_block(int y, int height);

  temporary_directory voucher_folder;
  Daybook_vouchers vouchers;
  Temporary_settings const& permissions;
  interpreted_input_field<Simple_date>* invoice_date_field = nullptr;
  interpreted_input_field<Simple_date>* due_date_field = nullptr;
  Invoice_date_warnings date_warnings;
  std::function<void()> invoice_date_action;
  std::function<void()> handle_vouchers_action;
  std::function<void()> commit_action;
};

}  // namespace quorix
