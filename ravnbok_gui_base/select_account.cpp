/*
 * Runs modal selection windows and hands back what they store. Each picker that opens a window
 * owns a default-made result, lends it to the window, and returns it once run_dialogue is done. OK
 * overwrites that variable and cancel does not touch it, so the default value is what a cancel
 * returns. The overloads without a context, and the Simple_select that takes a list, only fill in
 * the missing arguments and forward.
 */
#include "ravnbok_gui_base/select_account.hpp"

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/selection_window.hpp"

namespace quorix {

Account_number Select_account(Layout const& layout, Select_account_context& context, std::u8string const& title,
                              Account_selection_table_base::Style style)
{
  Account_number result;
  // The layout and the context go in by address and the result by reference, so they must live
  // until run_dialogue returns. The default Account_number stands where Select_multiple_accounts
  // passes its focus.
  run_dialogue<Selection_window<Account_selection_table>>(
      title, Account_selection_table::parameter_type{&layout, style, Account_number(), &context, nullptr}, result);
  logging::Log_debug() << "Select_account: returned account number was " << result.to_string();
  return result;
}

Account_number Select_account(Layout const& layout, std::u8string const& title,
                              Account_selection_table_base::Style style)
{
  // This context ends with the call, so no cursor place is carried over to the next pick.
  Select_account_context context;
  return Select_account(layout, context, title, style);
}

std::vector<Account_description> Select_multiple_accounts(Layout const& layout, std::u8string const& title,
                                                          std::u8string const& print_heading, Account_number focus,
                                                          Account_selection_table_base::Style style)
{
  Select_account_context context;
  return Select_multiple_accounts(layout, context, title, print_heading, focus, style);
}

std::vector<Account_description> Select_multiple_accounts(Layout const& layout, Select_account_context& context,
                                                          std::u8string const& title,
                                                          std::u8string const& print_heading, Account_number focus,
                                                          Account_selection_table_base::Style style)
{
  std::vector<Account_description> result;
  // The true gives the window its print button, and the heading is added to the table for
  // printing.
  run_dialogue<Selection_window<Multi_account_selection_table>>(
      title, Multi_account_selection_table::parameter_type{&layout, style, focus, &context, nullptr}, result,
      Selection_print_control{true, {print_heading}});
  return result;
}

// The parameter p only refers to the caller's items, so that vector must outlive this call.
std::u8string Simple_select(std::u8string const& title, Simple_selection_table::parameter_type p)
{
  std::u8string result;
  run_dialogue<Selection_window<Simple_selection_table>>(title, p, result);
  return result;
}

std::u8string Simple_select(std::u8string const& title, std::vector<std::u8string> const& items, long preselected)
{
  // The false leaves type-ahead off; a caller that wants it passes its own parameter_type to the
  // other overload.
  return Simple_select(title, Simple_selection_table::parameter_type{items, preselected, false});
}

}  // namespace quorix
