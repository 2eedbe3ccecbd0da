// UTF-8 text as Mac OS Roman bytes. Only printable characters (and DEL) have
// a byte; controls, the Apple logo and everything outside the set become "?".
#pragma once

#include <string>
#include <string_view>

namespace quorix {

std::string utf8_to_mac_roman(std::u8string_view text);

}  // namespace quorix
