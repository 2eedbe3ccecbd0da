// The texts of the backups' and restores' questions and messages that carry
// a book's name, a file or a list of books. Fixed texts stand where they are
// used.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::backup_texts {

// The text in double quote characters.
std::u8string in_quotes(std::u8string_view text);

std::u8string book_in_use(std::u8string_view name);
std::u8string book_backup_failed(std::u8string_view name, std::string_view what);
std::u8string overwrite_question(std::u8string_view name);
std::u8string book_restored(std::u8string_view name);
// Before the backup's book is known: from a book backup or a system backup.
std::u8string backup_file_failed(std::filesystem::path const& file, std::string_view what);
std::u8string system_backup_file_failed(std::filesystem::path const& file, std::string_view what);
// A file picked for a restore that is no archive at all.
std::u8string not_a_backup(std::filesystem::path const& file);
std::u8string not_a_system_backup(std::filesystem::path const& file);
std::u8string book_restore_failed(std::u8string_view name, std::filesystem::path const& file, std::string_view what);
std::u8string automatic_backup_done(std::vector<std::u8string> const& names, std::filesystem::path const& folder);
// A folder as a wait box names it: quoted, on one line, a long path cut to
// its last characters after "…". The box's one line has a bound, and a
// longer text ends the program.
std::u8string folder_waited_for(std::filesystem::path const& folder);

}  // namespace quorix::backup_texts
