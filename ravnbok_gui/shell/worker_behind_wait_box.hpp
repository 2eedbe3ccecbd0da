// Long work of the GUI (backups, restores) on a thread of its own while the
// GUI thread shows a wait box and goes on drawing the windows. The work
// never touches a widget; it may be asked to stop through a flag it polls.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "quorix/user_cancel.hpp"

namespace quorix {

struct Wait_box {
  std::u8string title;
  std::u8string text;
  // With "Afbryd (Esc)".
  bool cancellable = false;
};

// How long a close waits for the work under way: a lost display, once it
// has asked the work to stop, and a termination signal for work that goes
// on. The work looks at its cancel flag between files, books and archive
// entries; the longest step between two looks is one file copied or one
// change of a book committed with its syncs, a second or two for the
// largest books on a slow disk. A session's end gives its programs some
// time before it kills them, and this stays well inside it.
inline constexpr auto work_stop_bound = std::chrono::seconds(20);

// What a termination signal's close gives work that outlasted
// work_stop_bound (a restore, which has no "Afbryd") once it has asked it
// to stop: the time to reach its next step, where it stops with nothing
// left, before the program ends.
inline constexpr auto work_stop_grace = std::chrono::seconds(5);

// What run_behind_wait_box throws when a close from outside stopped the
// work: the program is closing, and nothing more is told.
class Stopped_by_the_close : public user_cancel {
public:
  Stopped_by_the_close();
  ~Stopped_by_the_close() override;
};

// Runs `work` on its own thread while `box` is shown, and returns once the
// thread has ended and been joined, passing on what the work threw. When the
// user closes a cancellable box before the work ends, `stop_asked` decides
// (on the GUI thread): true sets the flag the work polls and shows
// `stopping` until the work ends; false shows `box` again. It is given the
// flag that turns true as the work ends: a question it asks closes then,
// as if answered no, for there is nothing left to stop. A close from
// outside stops cancellable work so too, without asking (see
// ask_work_to_stop_for_a_close). `let_go`, when given, releases what the
// caller holds for the work (a book's lock, a restored book), which the
// caller otherwise releases once this returns: after a lost display this
// never returns, and stop_work_behind_wait_box calls it as soon as the work
// has ended.
//
// Cancellable work asked to stop that has not ended work_stop_bound later
// is held where no flag reaches it (a share that has stopped answering): it
// is left running, `let_go` is not called, and this throws user_cancel, or
// Stopped_by_the_close when the close stopped it. Cancellable work must
// therefore own what it uses (captured by value), or use only what lives
// until the process ends, which then ends without letting go of anything
// (see work_left_running). No copy of `work` stays with the caller: what it
// owns goes with the work, before `let_go` is called.
void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> work, Wait_box const& box,
                         std::function<bool(std::atomic<bool> const& ended)> const& stop_asked = {},
                         Wait_box const& stopping = {},
                         std::function<void()> const& let_go = {});

// Whether work that run_behind_wait_box left running has not ended yet. The
// program then ends without destroying what such work may use.
bool work_left_running();

enum class Wait_outcome { ended, stopped_by_the_user, stopped_by_the_close };

// Shows `box`, with "Afbryd (Esc)", until `ended` holds (polled on the GUI
// thread after every event and tenth of a second), or the user or a close
// from outside stopped the wait. The close's wait for the remote backup.
Wait_outcome wait_behind_box(std::function<bool()> const& ended, Wait_box const& box);

// For a close from outside (a termination signal): stops the cancellable
// work under way behind wait boxes as its "Afbryd" and a yes would, without
// asking, and the waits of wait_behind_box. Work that cannot be cancelled
// goes on. True while some work or wait is still under way; its own wait
// boxes are then best left up. GUI thread only.
bool ask_work_to_stop_for_a_close();

// Once the display is lost: asks the work under way behind wait boxes, if
// any, to stop, and waits for it until `give_up`, showing nothing; lets go
// of what was held for each work that ended. What the work threw is left
// with it. False when some work had not ended by then: it is left running,
// with what it holds. GUI thread only.
bool stop_work_behind_wait_box(std::chrono::steady_clock::time_point give_up);

}  // namespace quorix
