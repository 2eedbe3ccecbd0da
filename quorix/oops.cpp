/*
 * Ends the process on a fault: each overload of internal_error() joins its pieces into one text
 * and passes it on to the single std::string_view one, which logs it, calls the handler and exits.
 * The handler and the in_progress flag are atomics, since a fault may strike on another thread.
 */
#include "quorix/oops.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"

namespace quorix {
namespace {

void print_on_stderr(std::string_view what)
{
  // The view need not end in a zero, so its length goes along as the precision, an int for printf.
  std::fprintf(stderr, "Intern fejl: %.*s\n", static_cast<int>(what.size()), what.data());
}

std::atomic<internal_error_handler> current_handler{print_on_stderr};
std::atomic<bool> in_progress{false};

}  // namespace

internal_error_handler set_internal_error_handler(internal_error_handler handler)
{
  return current_handler.exchange(handler ? handler : print_on_stderr);
}

void internal_error(std::string_view what)
{
  // A fault while the first one is being shown must not show a second
  // dialogue or recurse: end at once.
  if (in_progress.exchange(true)) std::_Exit(1);
  logging::Log_fatal() << "Internal error: " << what;
  current_handler.load()(what);
  // _Exit() runs no exit functions or destructors, so buffered stdio output is written here.
  std::fflush(nullptr);
  std::_Exit(1);
}

void internal_error(std::u8string_view what) { internal_error(to_string_view(what)); }

void internal_error(std::string_view where, std::string_view what)
{
  internal_error(std::string_view((composer() << "Fejl detekteret i " << where << ": " << what).to_string()));
}

void internal_error(std::string_view where, std::u8string_view what)
{
  internal_error(where, to_string_view(what));
}

namespace oops::detail {

void fail(std::string_view heading, std::string_view where, std::string_view what)
{
  internal_error(where, (composer() << heading << what).to_string());
}

}  // namespace oops::detail
}  // namespace quorix
