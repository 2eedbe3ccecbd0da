// The dialogue that issues a new invoice or credit note to a customer of the
// open book, dated today under the book's next invoice number: customer,
// attention, due date, customer's reference and lines, files attached, a
// draft PDF to look at, and "Bogfør (F10)", which writes the final PDF,
// posts the invoice with the PDF as its first voucher file and copies the
// PDF into a folder the user picks. After a posting it empties itself for
// the next invoice and stays open.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_gui/invoicing/invoice_dialogue_base.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"

namespace quorix {

class Company_information;
class Label;
class Ravnbok_installation_files;
class any_input_field;

class New_invoice_dialogue : public Invoice_dialogue_base {
public:
  New_invoice_dialogue(Book& book, Ravnbok_installation_files const& installation_files,
                       General_settings const& settings);
  ~New_invoice_dialogue() override;

  void update() override;
  void handle_vouchers();
  void show_invoice();
  void commit();
  void clean();
  // The PDF in a fresh temporary folder, or the empty path after an alert
  // told why not. A draft is checked first; the final PDF is written once
  // the posting has checked the invoice.
  std::filesystem::path generate_invoice(bool draft);

  Daybook_vouchers const& attached_vouchers() const { return attached; }
  Label& date_label() const { return *date; }
  any_input_field& attention_input() const { return *attention_field; }
  any_input_field& reference_input() const { return *reference_field; }
  interpreted_input_field<Simple_date>& due_date_input() const { return *due_date_field; }

private:
  void make_upper_fields(int height);
  void make_lower_block(int y, int height);
  void start_new_invoice();
  // Empties the attached files; a store that cannot be emptied is left
  // behind for a new one, so its files never follow the next invoice.
  void clear_attached();

  Ravnbok_installation_files const& installation_files;
  Company_information const* company;
  std::filesystem::path voucher_folder;
  Daybook_vouchers attached;
  std::u8string attention;
  std::u8string reference;
  Label* date = nullptr;
  any_input_field* attention_field = nullptr;
  any_input_field* reference_field = nullptr;
  interpreted_input_field<Simple_date>* due_date_field = nullptr;
  std::function<void()> handle_vouchers_action;
  std::function<void()> show_invoice_action;
  std::function<void()> commit_action;
};

}  // namespace quorix
