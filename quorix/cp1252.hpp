// UTF-8 text as Windows-1252 bytes, for text shown in the standard PDF fonts.
// Only printable characters have a byte; everything else, controls
// included, becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace quorix {

std::string utf8_to_cp1252(std::u8string_view text);

}  // namespace quorix
