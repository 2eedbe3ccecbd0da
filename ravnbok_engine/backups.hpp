// Backup archives of books: a plain ustar archive behind a 128-byte text
// preamble, holding one book folder (".ravbak") or the index with every
// indexed book (".ravsysbak"). The writers are members of Ravnbok_user_files
// (backup_book, backup_system, backup_changed_books); reading the archives
// back is restore.hpp's.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

// The text of the preamble that opens every backup archive.
inline constexpr std::string_view ravnbok_backup_noise = "ravbak - Ravnbok sikkerhedskopi";

// The name a backup file of one book gets: the local time stamp
// (YYYYMMDDTHHMMSS), " - ", the book's name made safe and cut to 100 bytes,
// and the extension, all safe as a file name.
std::u8string book_backup_file_name(std::string_view local_stamp, std::u8string_view book_name,
                                    std::u8string_view extension);
// The same with "system" for the name.
std::u8string system_backup_file_name(std::string_view local_stamp, std::u8string_view extension);

}  // namespace quorix
