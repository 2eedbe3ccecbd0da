// What the two invoice dialogues share: the invoice or credit note being
// written (customer, lines, number, dates, credit-note flag and its last
// calculation), the upper block's number, credit-note box and customer,
// the editing of its lines through the line dialogue, the checks before it
// is posted, and the closing rule: a dialogue holding a customer or lines
// asks before it closes. The other fields, update() and the posting are
// the derived dialogue's.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_engine/customer.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_engine/product.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"

namespace quorix {

class Book;
class Customer_display_and_input;
class Daybook_vouchers;
class Invoice_item_table;
class Label;
class Ravnbok_user_files;
class Widget_factory;
struct Place;
struct General_settings;

class Invoice_dialogue_base : public Dialogue_window {
public:
  Invoice_dialogue_base(Book& book, General_settings const& settings, std::u8string_view title);
  ~Invoice_dialogue_base() override;

  void add_item();
  // The three act on the one line selected in the line table, else do
  // nothing; moving up also not on the first line.
  void edit_item();
  void delete_item();
  void move_item_up();

  // Each throws std::runtime_error with the Danish refusal; the number check
  // and the double-record check ask the user first where going on is allowed.
  void sanity_check() const;
  void check_invoice_number() const;
  void check_double_invoice_record() const;
  std::vector<Accounting_entry> check(std::vector<Daybook_entry> const& entries,
                                      Daybook_vouchers const& vouchers) const;

  // Closes at once when clean, else after the user chose to drop the invoice.
  void cancel();
  bool is_clean() const { return draft.is_clean(); }
  // Every way of closing asks as cancel() does.
  void hide() override;
  virtual void print() const;
  // Reads the fields, refills the line table and recalculates.
  virtual void update() = 0;

  Invoice_draft const& get_draft() const { return draft; }
  Invoice_item_table& item_table() const { return *line_table; }
  Label& number_label() const { return *number; }
  FLButton<Fl_Check_Button>& credit_note_box() const { return *credit_note; }
  Customer_display_and_input& customer_input() const { return *customer_picker; }
  // VAT-liable amount, VAT, VAT-free amount, total.
  Label& sum_label(int i) const { return *sums[i]; }

protected:
  // The derived dialogue's title of the line dialogues.
  std::u8string line_dialogue_title(std::u8string_view what) const;
  // The upper block, height high: the number with the credit-note box, then
  // the customer; rest places the derived dialogue's own fields after the
  // customer, on its line.
  void make_upper_block(int height, std::function<void(Place&, Widget_factory const&)> const& rest);
  // The credit-note flag and the customer from their widgets.
  void read_upper_block();
  // The book's next number, no credit note and no customer, for the next
  // invoice.
  void clear_upper_block();
  // The four sums made at the place, one after the other.
  void make_sum_labels(Place& place, Widget_factory const& factory);
  // Recalculates the draft and shows its sums; without a valid invoice date
  // there is nothing to calculate and the sums are emptied.
  void recalculate();
  // A calculation that failed closes the dialogue without asking.
  void calculation_failed(char const* where, std::exception const& error);
  // The files attached to the invoice, added under its number.
  void show_voucher_files(Daybook_vouchers& store);

  Book& book;
  Ravnbok_user_files* user_files;
  General_settings const& settings;
  // Copies: the line dialogue offers them while the book may change.
  Customers customers;
  std::vector<Product> products;
  // Null until the derived dialogue builds it.
  Invoice_item_table* line_table = nullptr;
  Invoice_draft draft;
  Label* number = nullptr;
  FLButton<Fl_Check_Button>* credit_note = nullptr;
  Customer_display_and_input* customer_picker = nullptr;
  Label* sums[4] = {};
  std::function<void()> add_item_action;
  std::function<void()> update_action;
  std::function<void()> edit_item_action;
  std::function<void()> move_item_up_action;
  std::function<void()> delete_item_action;
};

// An alert that the function is still to come.
void not_implemented(std::u8string_view what);

}  // namespace quorix
