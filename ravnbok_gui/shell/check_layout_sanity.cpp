/*
 * Shows the warnings from the book's layout check in one message box, and nothing when their text
 * is empty.
 */
#include "ravnbok_gui/shell/check_layout_sanity.hpp"

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

void check_layout_sanity(Book const& book)
{
  if (auto const warnings = book.layout_sanity_check(); !warnings.empty())
    alert(u8"Ravnbok", string_to_u8string(warnings));
}

}  // namespace quorix
