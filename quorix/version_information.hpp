// The pieces of the program's version text. The long text itself, built
// from the program's compiled-in version constants, is defined by the
// program, not by this library.
#pragma once

#include <string>

namespace quorix {

struct Version_information {
  static std::u8string version_information_string();

  static std::string as_string()
  {
    auto const text = version_information_string();
    return std::string(text.begin(), text.end());
  }

  static char8_t const* internal_name() { return u8"Ravnbok"; }
  // Named where the program asks the user to report a fault.
  static char8_t const* support_address() { return u8"support@ravnbok.dk"; }
};

}  // namespace quorix
