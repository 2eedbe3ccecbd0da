// Long work of the GUI (backups, restores) on a thread of its own while the
// GUI thread shows a wait box and goes on drawing the windows. The work
// never touches a widget; it may be asked to stop through a flag it polls.
#pragma once

#include <atomic>
#include <chrono>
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
// `stopping` until the work ends; false shows `box` again. `let_go`, when
// given, releases what the caller holds for the work (a book's lock, a
// restored book), which the caller otherwise releases once this returns:
// after a lost display this never returns, and stop_work_behind_wait_box
// calls it as soon as the work has ended.
void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> const& work, Wait_box const& box,
                         std::function<bool()> const& stop_asked = {}, Wait_box const& stopping = {},
                         std::function<void()> const& let_go = {});

// Once the display is lost: asks the work under way behind wait boxes, if
// any, to stop, and waits for it until `give_up`, showing nothing; lets go
// of what was held for each work that ended. What the work threw is left
// with it. False when some work had not ended by then: it is left running,
// with what it holds. GUI thread only.
bool stop_work_behind_wait_box(std::chrono::steady_clock::time_point give_up);

}  // namespace quorix
