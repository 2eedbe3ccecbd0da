// What an alert says about an exception. The program's own errors carry a
// Danish text already; the standard library's carry a terse English one
// ("bad_function_call", "No such file or directory"), which goes after a
// Danish sentence saying what kind of thing failed, never alone.
#pragma once

#include <exception>
#include <string>

namespace quorix {

std::u8string user_error_text(std::exception const& e);

}  // namespace quorix
