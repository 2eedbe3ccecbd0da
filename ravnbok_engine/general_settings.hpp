// The program's fixed settings: compiled in, made once at start and only
// ever read. What the user may change for one run is Temporary_settings;
// what is stored lives in the user folder's settings file.
#pragma once

#include <string>

namespace quorix {

struct General_settings {
  General_settings() = default;

  std::u8string const book_backup_extension = u8".ravbak";
  // A description, a TAB and a pattern, as the file chooser takes it.
  std::u8string const book_backup_file_filter = u8"Ravnbok sikkerhedskopi\t*.ravbak";
  std::u8string const system_backup_extension = u8".ravsysbak";
  std::u8string const system_backup_file_filter = u8"Ravnbok systemsikkerhedskopi\t*.ravsysbak";
  // How many days back a voucher or invoice may be dated before posting it
  // needs Temporary_settings::allow_late_entries.
  int const late_entry_days = 60;
};

}  // namespace quorix
