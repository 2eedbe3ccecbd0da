/*
 * Builds the texts from the values passed in and reads no book itself.
 */
#include "ravnbok_gui/shell/book_lifecycle_texts.hpp"

namespace quorix {

std::optional<std::u8string> backup_advice(Simple_date_time const& last_update, Simple_date_time const& last_backup)
{
  // A missing backup is tested first, so the comparison below has a valid backup time to work
  // with.
  if (!last_backup.is_valid()) return u8"Du bør oprette en sikkerhedskopi af dette regnskab";
  // Equal times give no advice: a change at 10:05 after a backup at 10:00 does, a change at 10:00
  // does not. Without a valid change time there is no advice either.
  if (last_update.is_valid() && last_backup < last_update)
    return u8"Dette regnskab er ikke blevet sikkerhedskopieret siden sidste ændringer\nDu bør oprette en sikkerhedskopi";
  return std::nullopt;
}

std::u8string delete_question(std::u8string const& name) { return u8"Bekræft sletning af regnskabet\n" + name; }

std::u8string open_failed_text(std::u8string const& name, std::u8string const& reason)
{
  return u8"Regnskabet \"" + name + u8"\" kunne ikke indlæses\n" + reason;
}

std::u8string delete_failed_text(std::u8string const& name, std::u8string const& reason)
{
  return u8"Regnskabet \"" + name + u8"\" kunne ikke slettes\n" + reason;
}

}  // namespace quorix
