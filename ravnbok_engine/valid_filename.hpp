// The characters a voucher file's name may hold: those that are safe in a
// file name on every system the books travel to. Says nothing of length or
// emptiness; the callers judge those.
#pragma once

#include <string_view>

namespace quorix {

// Valid UTF-8 whose ASCII characters are letters, digits or one of
// " !#$%&'()+,-.;=@[]_`{}"; every non-ASCII character is allowed.
bool is_valid_filename(std::u8string_view name);

}  // namespace quorix
