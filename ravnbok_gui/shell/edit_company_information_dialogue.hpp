// The form for the book's fixed invoice data: the company's name, number,
// address, contact and bank data, FI payment settings, payment term and
// greeting. A caller that needs the required data present when the form
// closes (the debtor activation) passes a completion flag.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"

namespace quorix {

class Book;

class Edit_company_information_dialogue : public Dialogue_window {
public:
  static constexpr char8_t const* error_title = u8"fejl ved opdatering af fakturaskabelon";

  // *completed, when given, is false until the form closes with the
  // required data stored in the book.
  explicit Edit_company_information_dialogue(Book& book, bool* completed = nullptr);
  ~Edit_company_information_dialogue() override;

  void ok();
  void cancel();

  // Whether the working copy holds a text under the key.
  bool have(std::u8string const& key) const;
  // Throws "<name> mangler" when it does not.
  void must_have(std::u8string const& key, std::u8string const& name) const;

  // The field that edits the key, null for none; the FI check box.
  any_input_field* field(std::u8string const& key) const;
  FLButton<Fl_Check_Button>* use_fik_check() const { return use_fik; }

private:
  // Every free-text field but the payment term, with the key it edits.
  std::vector<std::pair<std::u8string const*, any_input_field*>> text_fields() const;

  Book& book;
  Company_information information;
  bool* completed;
  any_input_field* official_name = nullptr;
  any_input_field* cvr = nullptr;
  any_input_field* address = nullptr;
  any_input_field* phone = nullptr;
  any_input_field* email = nullptr;
  any_input_field* web = nullptr;
  any_input_field* bank_name = nullptr;
  any_input_field* bank_reg = nullptr;
  any_input_field* bank_account = nullptr;
  FLButton<Fl_Check_Button>* use_fik = nullptr;
  any_input_field* fik_creditor = nullptr;
  any_input_field* respite_days = nullptr;
  any_input_field* greeting = nullptr;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
};

}  // namespace quorix
