#include "quorix/user_cancel.hpp"

namespace quorix {

user_cancel::user_cancel(char const* what) : std::runtime_error(what) {}

user_cancel::user_cancel(std::string const& what) : std::runtime_error(what) {}

user_cancel::~user_cancel() = default;

void check_cancel(std::atomic<bool> const* cancel)
{
  if (cancel && cancel->load()) throw user_cancel("afbrudt af bruger");
}

}  // namespace quorix
