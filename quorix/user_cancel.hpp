// Cancellation of long operations (backups, restores): a worker polls a flag
// that another thread sets and stops with user_cancel. Not a general error.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

namespace quorix {

class user_cancel : public std::runtime_error {
public:
  explicit user_cancel(char const* what);
  // A cancel told with where it landed ("Fejl under sikkerhedskopiering af
  // regnskabet ...: afbrudt af bruger"): still a cancel to whoever stopped it.
  explicit user_cancel(std::string const& what);
  ~user_cancel() override;
};

// Returns when the flag is absent or false; throws user_cancel
// "afbrudt af bruger" when it is set.
void check_cancel(std::atomic<bool> const* cancel);

}  // namespace quorix
