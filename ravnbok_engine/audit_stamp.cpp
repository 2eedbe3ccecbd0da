/*
 * Joins the time, user, e-mail and host into one line; a bar goes in before every piece, even an
 * empty one.
 */
#include "ravnbok_engine/audit_stamp.hpp"

#include <unistd.h>

#include "quorix/timestamp.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"

namespace quorix {

std::u8string timestamp_and_user_string(Book const& book)
{
  std::u8string stamp = string_to_u8string(timestamp::zulu());
  for (auto const& piece : {misc::get_username(), book.get_user_email(), misc::get_hostname()})
    stamp.append(u8"|").append(internal::stored_text(piece));
  return internal::stored_text(stamp);
}

namespace misc {

std::u8string get_username() { return utf_convert::u8getenv("USER"); }

std::u8string get_hostname()
{
  char name[64];
  if (::gethostname(name, sizeof name) != 0) return {};
  // gethostname need not terminate a name it had to cut, so the last byte is set to zero before
  // the array is read as a string.
  name[sizeof name - 1] = '\0';
  return string_to_u8string(name);
}

}  // namespace misc
}  // namespace quorix
