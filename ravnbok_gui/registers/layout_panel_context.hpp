// What the chart of accounts view remembers between two showings: the
// account under its cursor. The main window owns it for the run.
#pragma once

#include "ravnbok_gui_base/account_selection_table.hpp"

namespace quorix {

struct Layout_panel_context : Select_account_context {};

}  // namespace quorix
