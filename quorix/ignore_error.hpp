// Runs work whose failure must not escape: destructors, the logger and
// clean-up. Whatever the work throws is discarded.
#pragma once

#include <functional>

namespace quorix {

void ignore_error(std::function<void()> const& work) noexcept;

}  // namespace quorix
