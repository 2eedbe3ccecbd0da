// Backup archives of books: a plain ustar archive behind a 128-byte text
// preamble, holding one book folder (".ravbak") or the index with every
// indexed book (".ravsysbak"). The writers are members of Ravnbok_user_files
// (backup_book, backup_system, backup_changed_books); reading the archives
// back is restore.hpp's.
#pragma once

#include <string_view>

namespace quorix {

// The text of the preamble that opens every backup archive.
inline constexpr std::string_view ravnbok_backup_noise = "ravbak - Ravnbok sikkerhedskopi";

}  // namespace quorix
