// Cancellation of long operations (backups, restores): a worker polls a flag
// that another thread sets and stops with user_cancel. Not a general error.
#pragma once

#include <atomic>
#include <exception>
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

// The program's close (a termination signal, a lost display) stops work
// through the same flag as the user's "Afbryd", and marks the flag it sets:
// the work then logs its stop as the close's, which is no failure. The
// flag's owner forgets the mark before the flag goes.
void cancel_for_the_close(std::atomic<bool>& cancel);
void forget_cancel_for_the_close(std::atomic<bool> const* cancel);
// Whether `e` is the stop that the close asked for through `cancel`.
bool stopped_by_the_close(std::exception const& e, std::atomic<bool> const* cancel);

}  // namespace quorix
