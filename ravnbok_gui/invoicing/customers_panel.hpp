// The customers view: the book's customers sorted by shortcut, with buttons
// to show, add, edit and delete them through the customer editor, to add
// customers from a CSV file, and to ask the main window for a customer's
// invoices or account sheet. The view reopens on the customer its context
// names. In a write-protected or closed book it only shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_engine/customer.hpp"
#include "ravnbok_gui/invoicing/customers_panel_context.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Customer_table;

// What the view asks of the main window, with the customer's uuid. Each
// runs after the current event: it replaces this view.
struct Customers_panel_requests {
  std::function<void(std::string const& uuid)> show_invoices;
  std::function<void(std::string const& uuid)> show_account_sheet;
};

class Customers_panel : public Panel {
public:
  static constexpr char8_t const* hint_label = u8"Yderligere funktioner: højreklik i tabllen eller brug menutasten";

  Customers_panel(Customers_panel_requests requests, Book& book, Customers_panel_context& context);
  ~Customers_panel() override;

  // The list reloaded from the book, the cursor on the customer with the
  // uuid, else on the first row.
  void update(std::string const& uuid);
  void show_by_shortcut(std::string const& uuid);
  // A new table at the place given, with the current column setting.
  void create_table(int x, int y, int w, int h);

  void add_customer();
  // Customers from a CSV file: all usable lines or, on an error, none.
  void add_from_file();
  void show_customer();
  void edit_customer();
  void delete_customers();
  void show_invoices();
  void show_customer_account();
  // Five columns or all twelve, by the check button.
  void show_all();

  void print() const override;

  Customer_table* get_table() const { return table; }
  std::vector<Customer> const& get_customers() const { return customers; }
  bool is_read_only() const { return read_only; }

private:
  // The selected customers, each handler's first step.
  std::vector<Customer> selected() const;
  void post(std::function<void(std::string const&)> const& request);

  Customers_panel_requests requests;
  Book& book;
  Customer_table* table = nullptr;
  FLButton<Fl_Check_Button>* show_all_check = nullptr;
  std::vector<Customer> customers;
  Customers_panel_context& context;
  bool const read_only;
  bool condensed = true;
  std::function<void()> add_customer_action;
  std::function<void()> add_from_file_action;
  std::function<void()> show_customer_action;
  std::function<void()> edit_customer_action;
  std::function<void()> delete_customers_action;
  std::function<void()> show_invoices_action;
  std::function<void()> show_customer_account_action;
  std::function<void()> show_all_action;
};

// The first customer whose uuid is the text, or end.
std::vector<Customer>::iterator find_by_uuid(std::vector<Customer>& customers, std::string const& uuid);

}  // namespace quorix
