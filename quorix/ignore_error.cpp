/*
 * Calls the work inside a catch-all; an empty function is skipped.
 */
#include "quorix/ignore_error.hpp"

namespace quorix {

void ignore_error(std::function<void()> const& work) noexcept
{
  if (!work) return;
  try {
    work();
  } catch (...) {
  }
}

}  // namespace quorix
