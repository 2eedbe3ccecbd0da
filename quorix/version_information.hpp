// The program's name and version and the texts built from them: the short
// line that starts every log and goes into the books' master data, and the
// long text that --version prints and the about box shows.
#pragma once

#include <string>

namespace quorix {

struct Version_information {
  static char8_t const* internal_name() { return u8"Ravnbok"; }
  static char8_t const* file_description() { return u8"Ravnbok regnskab"; }
  static char8_t const* file_version() { return u8"1.0.22"; }
  static char8_t const* legal_copyright() { return u8"Copyright © 2010-2024 Ravnbok. Alle rettigheder forbeholdes."; }
  // Build notes; a build that carries one says so in the long text.
  static char8_t const* comments() { return u8""; }
  static char8_t const* special_build() { return u8""; }
  static char8_t const* private_build() { return u8""; }
  // Named where the program asks the user to report a fault.
  static char8_t const* support_address() { return u8"support@ravnbok.dk"; }

  static bool is_prerelease() { return *comments() != u8'\0'; }
  static bool is_special_build() { return *special_build() != u8'\0'; }
  static bool is_private_build() { return *private_build() != u8'\0'; }

  // "Ravnbok version 1.0.22, Linux"
  static std::u8string short_version_string();
  // The short line and the copyright line, then one line per build note;
  // every line ends in "\n".
  static std::u8string version_information_string();
  static std::string as_string();
};

}  // namespace quorix
