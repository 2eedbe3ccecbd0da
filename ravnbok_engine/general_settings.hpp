// The program's fixed settings, compiled in and made once at start: the
// backup file extensions and file-chooser filters, and how old a voucher may
// be before posting it needs a permission. Read only; nothing here is stored.
#pragma once

#include <string>

namespace quorix {

struct General_settings {
  std::u8string book_backup_extension = u8".ravbak";
  std::u8string book_backup_file_filter = u8"Ravnbok sikkerhedskopi\t*.ravbak";
  std::u8string system_backup_extension = u8".ravsysbak";
  std::u8string system_backup_file_filter = u8"Ravnbok systemsikkerhedskopi\t*.ravsysbak";
  int late_entry_days = 60;
};

}  // namespace quorix
