// The ready-made pickers: an account of a chart, several accounts of a
// chart, and one text of a list. Each runs a selection window and returns
// the pick, or nothing (an invalid number, no accounts, an empty text) when
// the user cancels.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui_base/account_selection_table.hpp"
#include "ravnbok_gui_base/simple_selection_table.hpp"

namespace quorix {

class Layout;

// The context holds the account last under the cursor afterwards, also
// after a cancel, so the next pick starts there.
Account_number Select_account(Layout const& layout, Select_account_context& context, std::u8string const& title,
                              Account_selection_table_base::Style style);
Account_number Select_account(Layout const& layout, std::u8string const& title,
                              Account_selection_table_base::Style style);

// The accounts of the rows the user marks that the style lets be picked,
// in number order; the list can be printed under the one heading. A fresh
// context each time: the list never opens where the last one was left.
std::vector<Account_description> Select_multiple_accounts(Layout const& layout, std::u8string const& title,
                                                          std::u8string const& print_heading, Account_number focus,
                                                          Account_selection_table_base::Style style);
std::vector<Account_description> Select_multiple_accounts(Layout const& layout, Select_account_context& context,
                                                          std::u8string const& title,
                                                          std::u8string const& print_heading, Account_number focus,
                                                          Account_selection_table_base::Style style);

std::u8string Simple_select(std::u8string const& title, Simple_selection_table::parameter_type p);
std::u8string Simple_select(std::u8string const& title, std::vector<std::u8string> const& items, long preselected);

}  // namespace quorix
