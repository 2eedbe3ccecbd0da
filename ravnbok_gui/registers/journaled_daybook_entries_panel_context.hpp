// What the view of posted daybook entries remembers between two showings:
// the row its cursor was last on. The main window owns it for the run.
#pragma once

#include <cstdint>

namespace quorix {

struct Journaled_daybook_entries_panel_context {
  std::int64_t row = 0;
};

}  // namespace quorix
