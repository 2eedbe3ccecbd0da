#include "ravnbok_gui_base/record_pickers.hpp"

#include <algorithm>

#include "quorix/danish_locale.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_gui_base/select_account.hpp"

namespace quorix {

ERST_number Select_erst_account(std::u8string const& title, ERST_number preselected)
{
  std::vector<std::u8string> lines;
  long preselected_row = -1;
  for (auto const& [number, line] : ERST_layout::get().cget_account_descriptions()) {
    if (preselected_row < 0 && preselected.is_valid() && number >= preselected)
      preselected_row = static_cast<long>(lines.size());
    lines.push_back(line.get_friendly_display_string());
  }
  auto const picked = Simple_select(title, lines, preselected_row);
  return picked.empty() ? ERST_number() : ERST_number(picked);
}

Account_or_invoice_number Select_account_or_invoice(Book const& book)
{
  return Select_account(book.cget_layout(), u8"Vælg konto", Account_selection_table_base::select_proper_account);
}

}  // namespace quorix
