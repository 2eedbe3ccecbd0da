#include "quorix/user_cancel.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quorix {
namespace {

// The flags the close set, while their work runs; any thread may ask.
std::mutex marks_guard;
std::vector<std::atomic<bool> const*> marked_flags;

}  // namespace

user_cancel::user_cancel(char const* what) : std::runtime_error(what) {}

user_cancel::user_cancel(std::string const& what) : std::runtime_error(what) {}

user_cancel::~user_cancel() = default;

void check_cancel(std::atomic<bool> const* cancel)
{
  if (cancel && cancel->load()) throw user_cancel("afbrudt af bruger");
}

void cancel_for_the_close(std::atomic<bool>& cancel)
{
  {
    std::lock_guard const lock(marks_guard);
    if (std::find(marked_flags.begin(), marked_flags.end(), &cancel) == marked_flags.end())
      marked_flags.push_back(&cancel);
  }
  // Marked first: the work may stop the moment the flag is set.
  cancel = true;
}

void forget_cancel_for_the_close(std::atomic<bool> const* cancel)
{
  std::lock_guard const lock(marks_guard);
  std::erase(marked_flags, cancel);
}

bool stopped_by_the_close(std::exception const& e, std::atomic<bool> const* cancel)
{
  if (!cancel || !dynamic_cast<user_cancel const*>(&e)) return false;
  std::lock_guard const lock(marks_guard);
  return std::find(marked_flags.begin(), marked_flags.end(), cancel) != marked_flags.end();
}

}  // namespace quorix
