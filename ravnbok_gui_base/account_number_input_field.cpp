/*
 * Checks and rewrites typed text against the book's chart and invoices, and fills the field from a
 * list the user picks from. Every check or rewriting looks its text up anew, so nothing found is
 * kept here and a change of the book counts at the next call. Text that names nothing comes back
 * unchanged from the canonical form, so that the user's typing is not lost.
 */
#include "ravnbok_gui_base/account_number_input_field.hpp"

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_gui_base/account_or_invoice_selection.hpp"
#include "ravnbok_gui_base/select_account.hpp"

namespace quorix {

account_or_invoice_number_input_field_base::account_or_invoice_number_input_field_base(
    int x, int y, int w, int h, Layout const& layout_, std::u8string const& title_, std::function<void()>* action)
    : selection_input_field(x, y, w, h, action), layout(&layout_), title(title_)
{
}

account_number_input_field::account_number_input_field(int x, int y, int w, int h, Layout const& layout_,
                                                       std::u8string const& title_, std::function<void()>* action,
                                                       Style style_)
    : account_or_invoice_number_input_field_base(x, y, w, h, layout_, title_, action), style(style_)
{
}

account_number_input_field::account_number_input_field(Layout const& layout_, std::u8string const& title_,
                                                       std::function<void()>* action, Style style_)
    : account_number_input_field(0, 0, 0, 0, layout_, title_, action, style_)
{
}

bool account_number_input_field::is_valid(std::u8string const& text) const
{
  return layout->find_account_description(text) != nullptr;
}

std::u8string account_number_input_field::canonical(std::u8string const& text) const
{
  auto const* const account = layout->find_account_description(text);
  return account ? account->get_account_number().to_u8string() : text;
}

std::u8string account_number_input_field::friendly(std::u8string const& text) const
{
  auto const* const account = layout->find_account_description(text);
  return account ? account->get_friendly_display_string() : text;
}

// Works on the field's current value, where the functions above take the text to look up.
Account_number account_number_input_field::get_interpreted_value() const
{
  auto const* const account = layout->find_account_description(get_value());
  return account ? account->get_account_number() : Account_number();
}

void account_number_input_field::show_selection_window()
{
  auto const picked = Select_account(*layout, title, style);
  // A pick that is not valid goes on as an empty text, so take_pick is called after every
  // selection window, picked or not.
  take_pick(picked.is_valid() ? picked.to_u8string() : std::u8string());
}

// The title stays empty because this kind never uses it: its selection window is given the book
// alone.
account_or_invoice_number_input_field::account_or_invoice_number_input_field(Book const& book_, int x, int y, int w,
                                                                             int h, std::function<void()>* action)
    : account_or_invoice_number_input_field_base(x, y, w, h, book_.cget_layout(), u8"", action), book(&book_)
{
}

namespace {

// Whether the book keeps debtors is asked at each reading, so the same text may be read
// differently once that setting changes.
Account_or_invoice_number read_number(Book const& book, std::u8string const& text)
{
  return book.cget_layout().get_account_or_invoice_number(text, book.debtor_accounting_is_used());
}

// A number can be well formed and still name nothing, so the invoice is looked up among the book's
// invoices and the account in the chart. The kind is settled before either cast.
bool names_existing_record(Book const& book, Account_or_invoice_number number)
{
  if (!number.is_valid()) return false;
  if (number.is_invoice()) return book.cget_invoices().contains(static_cast<Invoice_number>(number));
  return book.cget_layout().get_account_description(static_cast<Account_number>(number)).is_valid();
}

}  // namespace

bool account_or_invoice_number_input_field::is_valid(std::u8string const& text) const
{
  return names_existing_record(*book, read_number(*book, text));
}

// Stricter than friendly() for invoices: with debtors kept but no invoice 12, "F12" comes back
// here as typed, while friendly() gives the number's own form, and is_valid() is false.
std::u8string account_or_invoice_number_input_field::canonical(std::u8string const& text) const
{
  auto const number = read_number(*book, text);
  return names_existing_record(*book, number) ? number.to_u8string() : text;
}

std::u8string account_or_invoice_number_input_field::friendly(std::u8string const& text) const
{
  auto const number = read_number(*book, text);
  if (!number.is_valid()) return text;
  // Any valid invoice number reads as such, whether it exists or not.
  if (number.is_invoice()) return number.to_u8string();
  // This lookup returns a description rather than a pointer, so an unknown account shows as one
  // that is not valid, not as null.
  auto const account = book->cget_layout().get_account_description(static_cast<Account_number>(number));
  return account.is_valid() ? account.get_friendly_display_string() : text;
}

void account_or_invoice_number_input_field::show_selection_window()
{
  auto const picked = Select_account_or_invoice(*book);
  take_pick(picked.is_valid() ? picked.to_u8string() : std::u8string());
}

}  // namespace quorix
