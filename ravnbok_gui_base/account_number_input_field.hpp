// Fields that name an account of the book's chart, by number, name or
// shortcut; the second kind also takes an invoice number ("F" and digits)
// when the book keeps debtors. Canonical is the number, friendly the number
// and the account's name.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui_base/account_selection_table.hpp"
#include "ravnbok_gui_base/selection_input_field.hpp"

namespace quorix {

class Book;
class Layout;

class account_or_invoice_number_input_field_base : public selection_input_field {
public:
  // The chart must outlive the field.
  account_or_invoice_number_input_field_base(int x, int y, int w, int h, Layout const& layout,
                                             std::u8string const& title, std::function<void()>* action);

protected:
  Layout const* layout;
  std::u8string title;
};

class account_number_input_field : public account_or_invoice_number_input_field_base {
public:
  using Style = Account_selection_table_base::Style;

  account_number_input_field(int x, int y, int w, int h, Layout const& layout, std::u8string const& title,
                             std::function<void()>* action = nullptr,
                             Style style = Account_selection_table_base::select_proper_account);
  // A table column's editor, placed by the table.
  account_number_input_field(Layout const& layout, std::u8string const& title,
                             std::function<void()>* action = nullptr,
                             Style style = Account_selection_table_base::select_proper_account);

  using selection_input_field::canonical;
  using selection_input_field::friendly;
  using selection_input_field::is_valid;
  bool is_valid(std::u8string const& text) const override;
  std::u8string canonical(std::u8string const& text) const override;
  std::u8string friendly(std::u8string const& text) const override;
  void show_selection_window() override;

  // Invalid when the text names no account.
  Account_number get_interpreted_value() const;

private:
  Style style;
};

class account_or_invoice_number_input_field : public account_or_invoice_number_input_field_base {
public:
  // The book must outlive the field.
  explicit account_or_invoice_number_input_field(Book const& book, int x = 0, int y = 0, int w = 170, int h = 30,
                                                 std::function<void()>* action = nullptr);

  using selection_input_field::canonical;
  using selection_input_field::friendly;
  using selection_input_field::is_valid;
  bool is_valid(std::u8string const& text) const override;
  std::u8string canonical(std::u8string const& text) const override;
  std::u8string friendly(std::u8string const& text) const override;
  void show_selection_window() override;

private:
  Book const* book;
};

}  // namespace quorix
