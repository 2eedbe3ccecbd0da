// What the customers view remembers between two showings: the uuid of the
// customer its cursor goes to, empty for none. The main window owns it for
// the run.
#pragma once

#include <string>

namespace quorix {

struct Customers_panel_context {
  std::string uuid;
};

}  // namespace quorix
