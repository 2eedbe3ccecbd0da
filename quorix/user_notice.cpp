/*
 * Logs each notice, then passes it to one process-wide handler, held in an atomic so that it can
 * be swapped while other threads give notice.
 */
#include "quorix/user_notice.hpp"

#include <atomic>
#include <cstdio>

#include "quorix/logging.hpp"

namespace quorix {
namespace {

void print_on_stderr(std::string_view text)
{
  std::fprintf(stderr, "Ravnbok: %.*s\n", static_cast<int>(text.size()), text.data());
}

std::atomic<user_notice_handler> current_handler{print_on_stderr};

}  // namespace

// Null restores the stderr handler, so the stored pointer is never null and user_notice calls it
// unchecked.
user_notice_handler set_user_notice_handler(user_notice_handler handler)
{
  return current_handler.exchange(handler ? handler : print_on_stderr);
}

void user_notice(std::string_view text)
{
  logging::Log_warning() << "User notice: " << text;
  current_handler.load()(text);
}

}  // namespace quorix
