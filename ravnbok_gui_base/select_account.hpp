// The ready-made pickers: an account of a chart, and one text of a list.
// Each runs a selection window and returns the pick, or nothing (an invalid
// number, an empty text) when the user cancels.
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

std::u8string Simple_select(std::u8string const& title, Simple_selection_table::parameter_type p);
std::u8string Simple_select(std::u8string const& title, std::vector<std::u8string> const& items, long preselected);

}  // namespace quorix
