// Whether a file name read from a voucher list may be joined to a folder: a
// list can come from a restored backup that someone crafted, and its names
// must never reach outside the folder they are joined to.
#pragma once

#include <string_view>

#include "ravnbok_engine/valid_filename.hpp"

namespace quorix::internal {

// One name of safe characters: no folder part, not "." or "..".
inline bool is_plain_file_name(std::u8string_view name)
{
  return !name.empty() && name != u8"." && name != u8".." && is_valid_filename(name);
}

}  // namespace quorix::internal
