/*
 * Picks the alert's wording from the exception's dynamic type, most derived class first: a
 * filesystem_error is a system_error, which is a runtime_error, so another order of the tests
 * would hide the more exact sentences.
 */
#include "ravnbok_gui_base/user_error_text.hpp"

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "quorix/u8string.hpp"

namespace quorix {

std::u8string user_error_text(std::exception const& e)
{
  auto const what = string_to_u8string(e.what());
  if (auto const* const file_error = dynamic_cast<std::filesystem::filesystem_error const*>(&e)) {
    auto const& path = file_error->path1();
    // An error made without a path has an empty path1(), which would show as a pair of empty
    // quotes.
    if (path.empty()) return u8"En fil eller folder kunne ikke bruges:\n" + what;
    return u8"Filen eller folderen \"" + path.u8string() + u8"\" kunne ikke bruges:\n" + what;
  }
  if (dynamic_cast<std::system_error const*>(&e)) return u8"Der opstod en fejl i systemet:\n" + what;
  if (dynamic_cast<std::bad_alloc const*>(&e)) return u8"Der er ikke hukommelse nok til at udføre handlingen:\n" + what;
  // The program's own refusals, in Danish.
  if (dynamic_cast<std::runtime_error const*>(&e) || dynamic_cast<std::invalid_argument const*>(&e)) return what;
  // std::out_of_range and std::bad_function_call, for example, end here.
  return u8"Der opstod en uventet fejl i programmet:\n" + what;
}

}  // namespace quorix
