/*
 * Tests a name's encoding as a whole and its characters byte by byte.
 */
#include "ravnbok_engine/valid_filename.hpp"

#include <algorithm>

#include "quorix/utf_convert.hpp"

namespace quorix {

bool is_valid_filename(std::u8string_view name)
{
  constexpr std::u8string_view specials = u8" !#$%&'()+,-.;=@[]_`{}";
  auto const allowed = [&](char8_t c) {
    // Each byte of a multi-byte UTF-8 character is above 127, so "ø" passes here.
    return (c >= u8'A' && c <= u8'Z') || (c >= u8'a' && c <= u8'z') || (c >= u8'0' && c <= u8'9') || c > 127 ||
           specials.find(c) != std::u8string_view::npos;
  };
  return utf_convert::is_valid_utf8(name) && std::all_of(name.begin(), name.end(), allowed);
}

}  // namespace quorix
