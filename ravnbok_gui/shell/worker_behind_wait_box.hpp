// Long work of the GUI (backups, restores) on a thread of its own while the
// GUI thread shows a wait box and goes on drawing the windows. The work
// never touches a widget; it may be asked to stop through a flag it polls.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace quorix {

struct Wait_box {
  std::u8string title;
  std::u8string text;
  // With "Afbryd (Esc)".
  bool cancellable = false;
};

// Runs `work` on its own thread while `box` is shown, and returns once the
// thread has ended and been joined, passing on what the work threw. When the
// user closes a cancellable box before the work ends, `stop_asked` decides
// (on the GUI thread): true sets the flag the work polls and shows
// `stopping` until the work ends; false shows `box` again.
void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> const& work, Wait_box const& box,
                         std::function<bool()> const& stop_asked = {}, Wait_box const& stopping = {});

// Once the display is lost: asks the work under way behind a wait box, if
// any, to stop, and waits for it to end, showing nothing. What it threw is
// left with it. GUI thread only.
void stop_work_behind_wait_box();

}  // namespace quorix
