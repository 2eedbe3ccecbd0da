/*
 * Builds the proposed file name from a time stamp and a book name.
 */
#include "ravnbok_gui/shell/post_close_entries.hpp"

#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

std::u8string post_close_entries_file_name(std::u8string_view book_name, std::string_view local_stamp)
{
  constexpr int name_bytes = 100;
  // Cleaned before it is cut, so the limit applies to the cleaned name.
  auto const name = sanitize::byte_length_limit(sanitize::for_filename(book_name), name_bytes);
  return sanitize::for_filename(std::u8string(to_u8string_view(local_stamp)) + u8" efterposteringer fra " + name);
}

}  // namespace quorix
