// Fatal checks: a condition that only a programming error can make false
// ends the program through the internal-error path. Errors a user can cause
// are exceptions with Danish texts, never these.
#pragma once

#include <string_view>

namespace quorix {

// Shows the text of an internal error to the user. The library's own handler
// prints it on standard error; the GUI installs its dialogue. The process
// ends with status 1 when the handler returns.
using internal_error_handler = void (*)(std::string_view what);

// Returns the handler that was installed before.
internal_error_handler set_internal_error_handler(internal_error_handler handler);

[[noreturn]] void internal_error(std::string_view what);
[[noreturn]] void internal_error(std::u8string_view what);
[[noreturn]] void internal_error(std::string_view where, std::string_view what);
[[noreturn]] void internal_error(std::string_view where, std::u8string_view what);

namespace oops {

namespace detail {
[[noreturn]] void fail(std::string_view heading, std::string_view where, std::string_view what);
}

inline void precondition(bool condition, std::string_view where, std::string_view what)
{
  if (!condition) detail::fail("indgangsbetingelse ikke opfyldt:\n", where, what);
}

inline void postcondition(bool condition, std::string_view where, std::string_view what)
{
  if (!condition) detail::fail("udgangsbetingelse ikke opfyldt:\n", where, what);
}

inline void consistency_check(bool condition, std::string_view where, std::string_view what)
{
  if (!condition) detail::fail("intern konsistenscheck ikke opfyldt:\n", where, what);
}

}  // namespace oops
}  // namespace quorix
