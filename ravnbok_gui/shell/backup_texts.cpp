/*
 * Words the messages about backing up and restoring books, as plain strings for a caller to show.
 * Names are set in quotes through in_quotes(), except in the list of automatic backups, and a
 * failure's reason comes last, on a line of its own, after the sentence that says what failed.
 * folder_waited_for() also cleans and shortens its path, because it has to fit a single line.
 */
#include "ravnbok_gui/shell/backup_texts.hpp"

#include <climits>

#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix::backup_texts {

std::u8string in_quotes(std::u8string_view text) { return u8"\"" + std::u8string(text) + u8"\""; }

std::u8string book_in_use(std::u8string_view name)
{
  return u8"Regnskabet " + in_quotes(name) + u8" kunne ikke indlæses\nRegnskabet er i brug";
}

std::u8string book_backup_failed(std::u8string_view name, std::string_view what)
{
  return u8"Backup af regnskabet " + in_quotes(name) + u8" mislykkedes:\n" + std::u8string(to_u8string_view(what));
}

std::u8string overwrite_question(std::u8string_view name)
{
  return u8"Regnskabet " + in_quotes(name) + u8" findes allerede\nSkal det eksisterende regnskab overskrives?";
}

std::u8string book_restored(std::u8string_view name)
{
  return u8"Sikkerhedskopi af regnskabet\n" + in_quotes(name) + u8"\nindlæst";
}

std::u8string backup_file_failed(std::filesystem::path const& file, std::string_view what)
{
  return u8"Indlæsning af sikkerhedskopi fra filen\n" + in_quotes(file.u8string()) + u8" mislykkedes:\n" +
         std::u8string(to_u8string_view(what));
}

std::u8string system_backup_file_failed(std::filesystem::path const& file, std::string_view what)
{
  return u8"Indlæsning af systemsikkerhedskopi fra filen\n" + in_quotes(file.u8string()) + u8" mislykkedes:\n" +
         std::u8string(to_u8string_view(what));
}

std::u8string not_a_backup(std::filesystem::path const& file)
{
  return u8"Filen " + in_quotes(file.u8string()) + u8" er ikke en sikkerhedskopi fra Ravnbok og kan ikke indlæses";
}

std::u8string not_a_system_backup(std::filesystem::path const& file)
{
  return u8"Filen " + in_quotes(file.u8string()) +
         u8" er ikke en systemsikkerhedskopi fra Ravnbok og kan ikke indlæses";
}

std::u8string book_restore_failed(std::u8string_view name, std::filesystem::path const& file, std::string_view what)
{
  return u8"Indlæsning af sikkerhedskopi af regnskabet\n" + in_quotes(name) + u8"\nfra filen\n" + in_quotes(file.u8string()) +
         u8" mislykkedes:\n" + std::u8string(to_u8string_view(what));
}

std::u8string automatic_backup_done(std::vector<std::u8string> const& names, std::filesystem::path const& folder)
{
  std::u8string text = u8"Følgende regnskaber blev automatisk sikkerhedskopierede:\n\n";
  // Each name ends its own line, and the line break that opens the next text gives the blank line
  // before the folder.
  for (auto const& name : names) text += name + u8"\n";
  return text + u8"\ntil folderen:\n" + folder.u8string();
}

std::u8string folder_waited_for(std::filesystem::path const& folder)
{
  // Few enough that the widest letters still fit the box's line.
  constexpr std::size_t shown = 32;
  // Made valid before the conversion to whole code points, so that the shortening below counts
  // characters and cannot cut a UTF-8 sequence in two.
  auto text = utf_convert::utf8_to_utf32(sanitize::copy_valid_utf8(folder.native(), INT_MAX));
  // A line break in a folder's name would otherwise split the line.
  for (auto& c : text)
    if (c < 0x20 || c == 0x7f) c = U'?';
  // The end of the path is kept, as it names the folder itself. A path of 40 characters becomes
  // the mark and its last 31, 32 in all; one of exactly 32 stays whole.
  if (text.size() > shown) text = U"…" + text.substr(text.size() - (shown - 1));
  return in_quotes(utf_convert::utf32_to_utf8(text));
}

}  // namespace quorix::backup_texts
