// The steps of the program's start that touch FLTK or the process, for main
// in ravnbok.cpp: the Danish button labels of FLTK's own boxes, the font
// report of a debug log, the SIGABRT handler and the close on a signal.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "quorix/run_program.hpp"

namespace quorix {

class Ravnbok_installation_files;

// FLTK's standard button labels: "Afbryd", "Luk", "Nej", "OK", "Ja".
void set_standard_button_labels();

// Logs font 0's name and the sizes the display has of it, at debug level;
// changes nothing.
void use_system_default_for_helvetica();

// An abort() shows the internal-error report and ends the process with
// status 1; a second one ends it at once. Throws std::runtime_error when the
// handler cannot be installed.
void install_abort_handler();

// From here on SIGTERM, Ctrl+C's SIGINT and a terminal's hang-up (SIGHUP),
// each unless the program was started with it ignored (as a job in the
// background ignores Ctrl+C, and nohup a hang-up), ask for the close that
// close_on_termination_signals names, where their default would end the
// process wherever it stood: the program calls this before its first write,
// so that no file is left half-written. A request that comes before the
// close is named is kept for it, and the dialogues of the start go
// meanwhile as they come (an internal error's ends the program with status
// 1). The same SIGTERM or SIGINT again from the same sender (a second
// Ctrl+C in the terminal, a second kill from one shell, scripts/run passing
// on a second Ctrl+C) ends the process at once, unless the close failed
// since (see forget_termination_signals); a different signal, or one from
// another sender (the end of a session after Ctrl+C), lets the close go on,
// and a hang-up never ends it. False when the signals cannot be caught.
[[nodiscard]] bool catch_termination_signals();

// Whether a hang-up has come: the end of a terminal or session, after which
// the program ends with status 0 even when its display went with it.
bool hang_up_received();

// The close of a termination signal, as the window's close box: an open
// menu and open dialogues go as Escape would close them, a file chooser
// (the desktop's too) is cancelled, nothing chosen, work behind a wait box
// is stopped when it can be and else waited for (at most work_stop_bound
// for all of it, after which it is asked to stop, given work_stop_grace,
// and the program ends as without a display, with status 0), then `close`
// runs on the GUI thread in run_event_loop, so typed rows are stored and
// the automatic backups made. That close waits for nobody: a box it shows
// goes after signal_close_box_time as its default answer would, what it
// told written to the log, and its work (the automatic backup, the wait for
// the remote backup) is asked to stop once work_stop_bound has passed since
// the signal. `close` returns whether the program is closing: when it is
// not (the rows could not be stored), the program goes on as before the
// signal, and the next signal closes again, also one that came while the
// box that says why was up. While `closing` holds, a close is under way
// already and is left to go on; a further signal then stops its work at
// once and closes the boxes it shows as their default answer would.
void close_on_termination_signals(std::function<bool()> close, std::function<bool()> closing = {});

// How long a box of a termination signal's close stays for someone at the
// screen to read before it goes by itself.
inline constexpr auto signal_close_box_time = std::chrono::seconds(5);

// For a close that cannot store the typed rows, before its box says why:
// the signals taken so far are forgotten and the program goes on as before
// them, so that the next signal of any kind or sender, the same SIGTERM or
// Ctrl+C again too, closes that box and closes again, and the box waits
// meanwhile for the user. Nothing happens when no signal came.
void forget_termination_signals();

// FLTK's event loop as Fl::run() runs it, until no window is shown; 0 then.
// The close of a termination signal, and the one the window manager asks
// for, run here, between its waits, once every menu and dialogue is closed:
// never inside the loop of a dialogue that was closed just before, whose
// handler would go on afterwards with the view and the book that the close
// took away. So do the menu choices held meanwhile, unless a close came.
int run_event_loop();

// The window manager's close of the main window (its close box, a session's
// end), from the window's callback: `close` runs in run_event_loop. A key
// that closed a dialogue and the close box pressed right after it are
// handled in one wait of the dialogue's loop, before that loop returns.
void close_between_waits(std::function<void()> close);

// Runs the close that the window manager or a termination signal asked
// for, when every menu and dialogue is closed; true when it did. For the
// program's outermost loop, between its waits, as run_event_loop calls it.
bool carry_out_requested_close();

// From here on a lost display ends the program without a word more to the
// X server: `store` stores what the close would (the main window's typed
// rows, once it exists), waiting for the work under way until the time it
// is given (work_stop_bound from now), the log says so, beginning its lines
// with `cause`, and the process ends with status 0 after a hang-up, else 1.
// Called again, the new `store` holds. A termination signal's close that
// has waited that long for work under way ends through it too, the work
// given work_stop_grace more to stop, with status 0.
void end_when_the_display_is_lost(
    std::function<void(std::chrono::steady_clock::time_point give_up, std::string_view cause)> store = {});

// Ends the process at once with the status, destroying nothing, so that
// work left running keeps what it uses. The log is closed and the output
// written, and so is the connection to the display closed: such work may
// keep the process from ending in the kernel (a file on a share that has
// stopped answering closes only when the share answers), and its windows
// would stay on the screen meanwhile.
[[noreturn]] void end_the_process_now(int status);

// Work started on a worker thread at construction: the start-up checks its
// core this way once the main window is mapped. finish() waits for it and
// rethrows what it threw; the destructor waits for work that was not
// finished, so the work never outlives what it uses. `ended`, when given,
// is called on the GUI thread at its first wait for events after the work
// has ended (woken through Fl::awake, so FLTK's lock must be on); not once
// this object is gone.
class Background_work {
public:
  explicit Background_work(std::function<void()> work, std::function<void()> ended = {});
  ~Background_work();
  Background_work(Background_work const&) = delete;
  Background_work& operator=(Background_work const&) = delete;

  void finish();
  // Waits at most `time` for the work to end; true once it has.
  bool ended_within(std::chrono::milliseconds time) const;
  // Leaves the work running; the process must then end without returning
  // from main (std::_Exit), as nothing may go that the work still uses.
  void abandon();

private:
  std::future<void> result;
  std::shared_ptr<std::function<void()>> ended_notice;
  std::thread worker;
};

// Lowers the calling thread's share of a busy processor (its nice value goes
// up by 10), so that the GUI thread's work comes first; nothing changes
// where a processor is free. A failure is ignored.
void give_way_to_other_threads();

// Reads the standard chart and checks every installed chart of accounts
// against it; a chart that does not fit throws std::runtime_error naming it
// ("konsistenscheck af standardkontoplan 'NAME'"), an internal error of the
// installation.
void check_standard_charts(Ravnbok_installation_files const& installation_files);

// Takes the window manager's request to close one of the program's windows
// out of the queue, when one has come, and leaves every other event where
// it is: the start can then close without handling a key or click first.
bool take_close_request();

// A window that is never exposed (started on a hidden desktop) is not
// waited for longer than this.
inline constexpr auto longest_wait_for_drawing = std::chrono::seconds(1);

// Waits until the X server sends something or `longest` has passed.
void wait_for_display(std::chrono::milliseconds longest);

// Draws the program's windows as the X server exposes them, until one has
// been drawn or `longest` has passed, and takes nothing else off the queue
// but a close request: false when one came before or while drawing. The
// start shows the book list this way before its check, which no key or
// click may overtake.
bool draw_exposed_unless_closed(std::chrono::milliseconds longest);

// Removes what a folder holds now, without the program ever waiting for it:
// the entries are moved into a new folder beside it, named `leftover_prefix`
// and a number as an ended process's folder is, so that a later start
// sweeps it should the removal not finish, and a child process removes that
// folder. What comes into the folder later stays. Errors are logged; the
// folder's owner removes what is left in it.
class Scratch_removal {
public:
  Scratch_removal(std::filesystem::path const& folder, std::string const& leftover_prefix);
  Scratch_removal(Scratch_removal const&) = delete;
  Scratch_removal& operator=(Scratch_removal const&) = delete;

  // The folder the entries were moved to; empty when there were none.
  std::filesystem::path const& aside() const { return aside_; }
  // Waits for the child; tests only.
  void wait() const;

private:
  std::filesystem::path aside_;
  Removal removal_;
};

}  // namespace quorix
