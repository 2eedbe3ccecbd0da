// Runs work whose failure can only be logged, such as finishing a printout
// from a destructor: an error is written to the log after its context text
// and goes no further.
#pragma once

#include <exception>
#include <string_view>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"

namespace quorix::internal {

template <typename Work>
void log_errors(std::string_view context, Work&& work) noexcept
{
  ignore_error([&] {
    try {
      work();
    } catch (std::exception const& e) {
      logging::Log_error() << context << e.what();
    }
  });
}

}  // namespace quorix::internal
