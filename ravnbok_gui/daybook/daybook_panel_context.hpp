// What the daybook view remembers between two showings: the cell the cursor
// was last moved to and the state of the check box that proposes the bank
// or cash account of the row above. The main window owns it for the run.
#pragma once

#include <cstdint>

namespace quorix {

struct Daybook_panel_context {
  std::int64_t cursor_row = 0;
  std::int64_t cursor_column = 0;
  bool suggest_contra_account = false;
};

}  // namespace quorix
