#include "quorix/recoverable_error.hpp"

#include <atomic>
#include <cstdio>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"

namespace quorix {
namespace {

void print_on_stderr(std::string_view what)
{
  std::fprintf(stderr, "Intern fejl (programmet fortsætter): %.*s\n", static_cast<int>(what.size()), what.data());
}

std::atomic<recoverable_error_handler> current_handler{print_on_stderr};
std::atomic<bool> reported{false};

}  // namespace

recoverable_error_handler set_recoverable_error_handler(recoverable_error_handler handler)
{
  auto const previous = current_handler.exchange(handler ? handler : print_on_stderr);
  reported = false;
  return previous;
}

void recoverable_error(std::string_view what)
{
  // One dialogue per run: a damaged folder can hold many such faults, and the
  // user needs to hear of them once, not click through each.
  if (reported.exchange(true)) return;
  logging::Log_error() << "Internal error: " << what;
  current_handler.load()(what);
}

void recoverable_error(std::string_view where, std::string_view what)
{
  recoverable_error(std::string_view((composer() << "Fejl detekteret i " << where << ": " << what).to_string()));
}

}  // namespace quorix
