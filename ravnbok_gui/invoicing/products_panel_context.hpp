// What the products view remembers between two showings: the uuid of the
// product its cursor goes to, empty at the start of the run. The main window
// owns it for the run.
#pragma once

#include <string>

namespace quorix {

struct Products_panel_context {
  std::string remembered_uuid;
};

}  // namespace quorix
