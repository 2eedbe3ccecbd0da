// The file that carries a closed book's late entries into the next period's
// book: the name proposed when it is written. Writing and reading the file
// are the book's own.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

// The local time stamp ("20250115T093000"), " efterposteringer fra " and the
// book's name, safe as a file name on every system; the name alone is cut
// to 100 bytes so that long names leave room for the stamp.
std::u8string post_close_entries_file_name(std::u8string_view book_name, std::string_view local_stamp);

}  // namespace quorix
