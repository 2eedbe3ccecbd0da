#include "ravnbok_gui/shell/start_up.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/run_program.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui/registers/available_layouts.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/error_reports.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"
#include "ravnbok_gui_base/window.hpp"

namespace quorix {
namespace {

std::atomic<bool> abort_seen = false;
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read in a signal handler");

// Only async-signal-safe calls here: no log line and no dialogue, for the
// thread that aborted may hold the log's lock or be inside FLTK.
void signal_handler(int)
{
  if (abort_seen.exchange(true)) _exit(1);
  internal_error_in_signal_handler("Noget gik fuldstændig, helt og aldeles galt: abort() blev kaldt...");
}

}  // namespace

void set_standard_button_labels()
{
  fl_cancel = "Afbryd";
  fl_close = "Luk";
  fl_no = "Nej";
  fl_ok = "OK";
  fl_yes = "Ja";
}

void use_system_default_for_helvetica()
{
  if (!logging::log_level(logging::severity_level::debug)) return;
  char const* const name = Fl::get_font_name(0);
  int* sizes = nullptr;
  int const count = Fl::get_font_sizes(0, sizes);
  logging::Log_debug() << "number font sizes for \"" << name << "\" is " << count;
  for (int i = 0; i < count; ++i) logging::Log_debug() << name << ": " << sizes[i];
}

void install_abort_handler()
{
  if (std::signal(SIGABRT, signal_handler) == SIG_ERR)
    throw std::runtime_error("Initialiseringsfejl: opsætning af signal handler for SIG_ERR fejlede");
}

namespace {

void call_ended_notice(void* data)
{
  std::unique_ptr<std::weak_ptr<std::function<void()>>> const notice(
      static_cast<std::weak_ptr<std::function<void()>>*>(data));
  if (auto const ended = notice->lock()) (*ended)();
}

// Written by the signal handler, read by the GUI thread's loop.
int termination_pipe[2] = {-1, -1};
std::function<bool()> termination_close;
std::function<bool()> already_closing;
// The turns that close the menus and dialogues for a termination signal
// are running.
bool turns_running = false;
// Every menu and dialogue closed: the close waits for the program's own
// loop, between its waits.
bool close_due = false;
// The close a signal asked for runs (termination_close), the turns beside
// it: nobody may be waited for there.
bool signal_close_under_way = false;
// A further signal came, or the close has taken its bound: the close's work
// is stopped at once and its boxes closed as they come.
bool hurried = false;
// Until when the turns of this close wait for the work under way, all of
// it together (a restore's unpacking and the restore after it are two
// works, one after the other, and the close's automatic backup a third):
// work_stop_bound from the signal. Hurried past it, the work gets
// work_stop_grace to stop.
std::optional<std::chrono::steady_clock::time_point> work_deadline;
// The box of a signal's close that the turns last met, and when.
std::unique_ptr<Fl_Widget_Tracker> box_met;
std::chrono::steady_clock::time_point box_met_at;
// The close the window manager asked for, waiting for that loop as well.
std::function<void()> window_close;

// The signals taken so far, each with its sender: the process that sent
// it, or 0 for the kernel (the terminal's Ctrl+C). Written and read in the
// signal handler, which may run on two threads at once: a slot is claimed
// before it is written, and a slot not yet written matches nothing.
constexpr std::size_t remembered_signals = 16;
std::array<std::atomic<std::uint64_t>, remembered_signals> taken_signals{};
std::atomic<std::size_t> taken_count = 0;
std::atomic<bool> hang_up_taken = false;
// Read where FLTK's loop does not run: in GTK's, while its chooser is up.
std::atomic<bool> close_asked = false;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the signals are remembered in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

std::uint64_t signal_from_sender(int number, siginfo_t const* info)
{
  // A code above 0 is the kernel's own; at or below it a process sent it.
  auto const sender = info && info->si_code <= 0 ? static_cast<std::uint32_t>(info->si_pid) : 0u;
  return static_cast<std::uint64_t>(number) << 32 | sender;
}

bool taken_before(std::uint64_t signal)
{
  auto const count = std::min(taken_count.load(), remembered_signals);
  for (std::size_t i = 0; i < count; ++i)
    if (taken_signals[i].load() == signal) return true;
  return false;
}

void remember(std::uint64_t signal)
{
  auto const slot = taken_count.fetch_add(1);
  if (slot < remembered_signals) taken_signals[slot].store(signal);
}

extern "C" void on_termination_signal(int number, siginfo_t* info, void*)
{
  int const saved_errno = errno;
  // The same Ctrl+C or SIGTERM again from the same sender is a user who
  // will not wait: its default action ends the process once this handler
  // returns. Any other signal during the close lets the close go on: after
  // Ctrl+C the end of a session or a shutdown sends SIGTERM, to the program
  // and to scripts/run, which passes it on, while the rows are being
  // stored. A hang-up never ends it: a closing terminal and its shell each
  // send one.
  if (number == SIGHUP) {
    hang_up_taken = true;
  } else if (auto const signal = signal_from_sender(number, info); taken_before(signal)) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    ::sigaction(number, &by_default, nullptr);
    ::raise(number);
    errno = saved_errno;
    return;
  } else {
    remember(signal);
  }
  close_asked = true;
  char const byte = 1;
  (void)!::write(termination_pipe[1], &byte, 1);
  errno = saved_errno;
}

// Not a signal the program was started with ignored (Ctrl+C in a job in
// the background, a hang-up under nohup).
bool not_ignored(int signal)
{
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler != SIG_IGN;
}

// The dialogues asked to close, while they live.
std::vector<std::unique_ptr<Fl_Widget_Tracker>> asked_to_close;

// A dialogue asked to close may ask a question first ("Fakturaen er ikke
// bogført!"), which the close answers as Escape: "stay". Asked again it
// would ask again, for ever. The second time it is closed as its own close
// would, without the question: what it holds was never stored.
void close_dialogue(Fl_Window& dialogue)
{
  std::erase_if(asked_to_close, [](auto const& asked) { return asked->deleted(); });
  bool const asked_before = std::any_of(asked_to_close.begin(), asked_to_close.end(),
                                        [&](auto const& asked) { return asked->widget() == &dialogue; });
  if (!asked_before) {
    asked_to_close.push_back(std::make_unique<Fl_Widget_Tracker>(&dialogue));
    dialogue.hide();
    return;
  }
  logging::Log_info() << "termination signal: a dialogue that stayed open is closed without its question";
  if (auto* const timed = dynamic_cast<Timed_modal_window*>(&dialogue))
    timed->Timed_modal_window::hide();
  else
    dialogue.Fl_Window::hide();
}

std::function<void(std::chrono::steady_clock::time_point, std::string_view)> store_without_display;

// Work that outlasted the wait of a close is asked to stop, and given
// work_stop_grace to reach its next step, where it stops with nothing left;
// the close then goes on as a lost display's does, and ends the program.
// Work that stops not even then is left as the process ends.
[[noreturn]] void end_with_work_under_way()
{
  logging::Log_error() << "termination signal: the work under way did not end within " << work_stop_bound.count()
                       << " s; it is asked to stop, and the program ends";
  if (store_without_display) {
    try {
      store_without_display(std::chrono::steady_clock::now() + work_stop_grace, "termination signal");
    } catch (std::exception const& e) {
      logging::Log_error() << "termination signal: the close could not store: " << e.what();
    }
  }
  logging::Log_info() << "termination signal: returning from main, retval 0";
  end_the_process_now(0);
}

// Work behind a wait box is never fought: cancellable work (a backup, the
// close's automatic backup, the wait for the remote backup) stops as its
// "Afbryd" and a yes would, without the question, and work that cannot be
// cancelled (a restore) goes on, its wait box left up, for as long as a
// lost display would wait for it. A question shown over a wait box goes as
// Escape closes it. True while such work is under way.
bool wait_for_work_under_way()
{
  if (!ask_work_to_stop_for_a_close()) return false;
  auto const now = std::chrono::steady_clock::now();
  if (!work_deadline) work_deadline = now + work_stop_bound;
  if (now > *work_deadline) end_with_work_under_way();
  if (auto* const dialogue = Fl::modal(); dialogue && !dynamic_cast<Wait_indicator_dialogue*>(dialogue))
    close_dialogue(*dialogue);
  return true;
}

// What a box tells, on one line of the log.
std::string told_by(Fl_Window const& box)
{
  std::string told = std::string("\"") + (box.label() ? box.label() : "") + "\"";
  if (auto const* const notice = dynamic_cast<Choice_dialogue const*>(&box))
    told += ": " + std::string(as_string_view(notice->given_text()));
  std::replace(told.begin(), told.end(), '\n', ' ');
  return told;
}

// The close that one signal began, as it goes: it waits for nobody. A box
// it shows (the automatic backup's report or failure, an error of the
// remote backup) stays for signal_close_box_time, for someone at the screen
// to read, and then goes as its default answer would; the log keeps what
// it told. Its work (the automatic backup, the wait for the remote backup)
// goes on until the close's bound, when it is asked to stop.
void let_the_close_go_on_unattended()
{
  auto const now = std::chrono::steady_clock::now();
  if (!work_deadline) work_deadline = now + work_stop_bound;
  if (now > *work_deadline) {
    logging::Log_info() << "termination signal: the close has taken " << work_stop_bound.count()
                        << " s; its work is asked to stop and its boxes are closed";
    hurried = true;
    work_deadline = now + work_stop_grace;
    return;
  }
  auto* const box = Fl::modal();
  if (!box || dynamic_cast<Wait_indicator_dialogue*>(box)) return;
  if (!box_met || box_met->deleted() || box_met->widget() != box) {
    box_met = std::make_unique<Fl_Widget_Tracker>(box);
    box_met_at = now;
    logging::Log_info() << "termination signal: the close shows " << told_by(*box);
  } else if (now - box_met_at >= signal_close_box_time) {
    logging::Log_info() << "termination signal: a box of the close closes by itself after "
                        << signal_close_box_time.count() << " s: " << told_by(*box);
    box_met.reset();
    close_dialogue(*box);
  }
}

// A dialogue open holds the GUI thread in its own loop: it is closed first,
// and whatever it leads to after, until none is left. Until the main window
// can close, every dialogue of the start goes as it comes.
void close_once_no_dialogue_is_open(void*)
{
  auto const next_turn = [] { Fl::repeat_timeout(0.05, close_once_no_dialogue_is_open); };
  bool const close_under_way = signal_close_under_way || (already_closing && already_closing());
  if (close_under_way && !hurried) {
    // Armed first: the box closed may be followed by the next at once.
    next_turn();
    let_the_close_go_on_unattended();
    return;
  }
  if (wait_for_work_under_way()) {
    next_turn();
    return;
  }
  // A close under way (begun by the close box, or by a signal) is not begun
  // again, but once a further signal came a box it shows (an alert of its
  // automatic backup) goes at once, as its default answer would: the typed
  // rows are stored before any of them, and a session's end does not wait
  // for the user. The turns go on until the close has ended.
  if (close_under_way) {
    if (auto* const dialogue = Fl::modal(); dialogue && !dynamic_cast<Wait_indicator_dialogue*>(dialogue)) {
      // What it told stays in the log: a report that the backup was written
      // whole reads otherwise as if it was stopped.
      logging::Log_info() << "termination signal: a box of the close under way is closed: " << told_by(*dialogue);
      next_turn();
      close_dialogue(*dialogue);
      return;
    }
    next_turn();
    return;
  }
  // A menu is modal as well, and hidden it would show itself again.
  if (close_open_menu()) {
    // Its loop returns once this time-out has.
    next_turn();
  } else if (auto* const dialogue = Fl::modal()) {
    // Armed first: a question the dialogue asks before it closes has a loop
    // of its own, which the next turn closes.
    next_turn();
    close_dialogue(*dialogue);
  } else if (termination_close) {
    // Not here: this turn may run in the loop of a dialogue it has just
    // hidden, whose handler has yet to return (FLTK runs a turn that is
    // late at once, in the same wait as the one before), and that handler
    // would go on with the view and the book that the close takes away.
    // The turns go on meanwhile: such a handler may still ask something.
    close_due = true;
    next_turn();
  } else {
    next_turn();
  }
}

void on_termination_request(int fd, void*)
{
  char bytes[16];
  ssize_t signals = 0;
  for (ssize_t got; (got = ::read(fd, bytes, sizeof bytes)) > 0;) signals += got;
  bool const close_under_way = signal_close_under_way || (already_closing && already_closing());
  // A signal while the turns run asks for the close they carry out, which
  // from then on waits for nothing.
  if (std::exchange(turns_running, true)) {
    if (!std::exchange(hurried, true))
      logging::Log_info() << "termination signal: one more came; the close's work is stopped and its boxes closed";
    return;
  }
  logging::Log_info() << "termination signal: the window is closed";
  // One during a close under way, or two at once, stop its work at once.
  hurried = close_under_way || signals > 1;
  work_deadline = std::chrono::steady_clock::now() + work_stop_bound;
  Fl::add_timeout(0.0, close_once_no_dialogue_is_open);
}

void stop_the_turns()
{
  turns_running = false;
  close_due = false;
  signal_close_under_way = false;
  hurried = false;
  work_deadline.reset();
  box_met.reset();
  asked_to_close.clear();
  Fl::remove_timeout(close_once_no_dialogue_is_open);
}

// A close that did not end the program (the typed rows could not be
// stored) leaves it as before the signal: the choosers answer the user
// again, and the next signal, the same one from the same sender too,
// closes again.
void forget_the_signals()
{
  logging::Log_info() << "termination signal: the program goes on; the next signal closes it";
  close_asked = false;
  // Emptied before they are counted out: a slot a later signal claims then
  // holds nothing until it is written.
  for (auto& signal : taken_signals) signal = 0;
  taken_count = 0;
  stop_the_turns();
}

}  // namespace

bool catch_termination_signals()
{
  if (::pipe2(termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  Fl::add_fd(termination_pipe[0], FL_READ, on_termination_request);
  cancel_file_choosers_when([] { return close_asked.load(); });
  forget_held_actions_when([] { return close_asked.load(); });
  struct sigaction action {};
  action.sa_sigaction = on_termination_signal;
  // A signal only asks for the close: what it interrupts carries on.
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  // One at a time on this thread.
  sigemptyset(&action.sa_mask);
  for (int const signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
  bool const handles_interrupt = not_ignored(SIGINT);
  bool const handles_hang_up = not_ignored(SIGHUP);
  // SIGTERM last: scripts/run takes it caught for all three caught.
  return (!handles_interrupt || ::sigaction(SIGINT, &action, nullptr) == 0) &&
         (!handles_hang_up || ::sigaction(SIGHUP, &action, nullptr) == 0) &&
         ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void close_on_termination_signals(std::function<bool()> close, std::function<bool()> closing)
{
  termination_close = std::move(close);
  already_closing = std::move(closing);
}

bool hang_up_received() { return hang_up_taken; }

void close_between_waits(std::function<void()> close)
{
  window_close = std::move(close);
  // Asked for from a time-out (a close that waited for a menu to go), the
  // wait under way would otherwise sleep on until the next event.
  Fl::awake([](void*) {}, nullptr);
}

bool carry_out_requested_close()
{
  // A dialogue or menu that came up since is the turns' to close first, or
  // the user's. An action a view posted as its handler ended runs first: it
  // would otherwise run inside the close's own boxes.
  if (Fl::modal() || Fl::grab() || Extended_dispatcher::actions_pending()) return false;
  if (window_close) {
    // What was held before the close is the close's to forget: a key typed
    // ahead would answer the close's own boxes.
    drop_held_actions();
    std::exchange(window_close, {})();
    return true;
  }
  if (!close_due || !termination_close || (already_closing && already_closing())) return false;
  close_due = false;
  asked_to_close.clear();
  // The turns go on beside the close: its boxes go by themselves, and its
  // work is bounded.
  signal_close_under_way = true;
  bool const closed = termination_close();
  // A close that failed forgot the signals before its box said why; a
  // signal since (which closed that box) asks for the next close.
  bool const forgotten = !signal_close_under_way;
  if (closed)
    stop_the_turns();
  else if (!forgotten)
    forget_the_signals();
  return true;
}

void forget_termination_signals()
{
  if (!turns_running && !close_asked && !signal_close_under_way && taken_count == 0) return;
  forget_the_signals();
}

int run_event_loop()
{
  while (Fl::first_window()) {
    Fl::wait(1e20);
    // A choice made before a close is the close's to forget.
    if (carry_out_requested_close() || window_close || turns_running || close_asked)
      drop_held_actions();
    else
      run_held_actions();
  }
  return 0;
}

namespace {

void end_without_display()
{
  logging::Log_error() << "the display is lost: the X server has ended, or the connection to it";
  if (store_without_display) {
    try {
      store_without_display(std::chrono::steady_clock::now() + work_stop_bound, "the display is lost");
    } catch (std::exception const& e) {
      logging::Log_error() << "the display is lost, and the close could not store: " << e.what();
    }
  }
  // A hang-up asked for the close, which ends with status 0: the display
  // going with the session is no failure of it.
  int const status = hang_up_received() ? 0 : 1;
  logging::Log_info() << "the display is lost: returning from main, retval " << status;
  end_the_process_now(status);
}

}  // namespace

void end_the_process_now(int status)
{
  logging::logging_control::control.close_log();
  std::fflush(nullptr);
  // The server takes the windows down once the connection goes.
  if (fl_display) ::close(ConnectionNumber(fl_display));
  std::_Exit(status);
}

void end_when_the_display_is_lost(std::function<void(std::chrono::steady_clock::time_point, std::string_view)> store)
{
  store_without_display = std::move(store);
  when_the_display_is_lost(end_without_display);
}

Background_work::Background_work(std::function<void()> work, std::function<void()> ended)
{
  std::packaged_task<void()> task(std::move(work));
  result = task.get_future();
  if (ended) ended_notice = std::make_shared<std::function<void()>>(std::move(ended));
  worker = std::thread([task = std::move(task), notice = std::weak_ptr(ended_notice)]() mutable {
    task();
    // The result is ready by now: the notice finds the work ended.
    if (!notice.expired()) Fl::awake(call_ended_notice, new std::weak_ptr(std::move(notice)));
  });
}

Background_work::~Background_work()
{
  if (worker.joinable()) worker.join();
  ended_notice.reset();
}

void Background_work::finish()
{
  if (worker.joinable()) worker.join();
  result.get();
}

bool Background_work::ended_within(std::chrono::milliseconds time) const
{
  return !result.valid() || result.wait_for(time) == std::future_status::ready;
}

void Background_work::abandon()
{
  if (worker.joinable()) worker.detach();
}

void give_way_to_other_threads()
{
  // Linux keeps a nice value per thread.
  errno = 0;
  int const now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::min(now + 10, 19));
}

void check_standard_charts(Ravnbok_installation_files const& installation_files)
{
  ERST_layout::read(installation_files.erst_layout_path());
  Available_layouts const layouts(installation_files);
  for (auto const& name : layouts.names()) {
    try {
      ERST_layout::get().check_ERST_mappings(Layout(layouts.path_of(name)));
    } catch (std::exception const& e) {
      throw std::runtime_error(
          (composer() << "Fejl detekteret i konsistenscheck af standardkontoplan '" << name << "': " << e.what())
              .to_string());
    }
  }
}

namespace {

Bool is_expose(Display*, XEvent* event, XPointer)
{
  return event->type == Expose && fl_find(event->xexpose.window) != nullptr;
}

Bool is_close_request(Display*, XEvent* event, XPointer arg)
{
  auto const* const atoms = reinterpret_cast<Atom const*>(arg);
  return event->type == ClientMessage && event->xclient.message_type == atoms[0] &&
         static_cast<Atom>(event->xclient.data.l[0]) == atoms[1] && fl_find(event->xclient.window) != nullptr;
}

}  // namespace

bool take_close_request()
{
  if (!fl_display) return false;
  // Interned by FLTK when it opened the display: Xlib answers from its cache.
  Atom atoms[] = {XInternAtom(fl_display, "WM_PROTOCOLS", False), XInternAtom(fl_display, "WM_DELETE_WINDOW", False)};
  XEvent event;
  return XCheckIfEvent(fl_display, &event, is_close_request, reinterpret_cast<XPointer>(atoms)) == True;
}

void wait_for_display(std::chrono::milliseconds longest)
{
  if (!fl_display) return;
  pollfd display{ConnectionNumber(fl_display), POLLIN, 0};
  ::poll(&display, 1, static_cast<int>(longest.count()));
}

bool draw_exposed_unless_closed(std::chrono::milliseconds longest)
{
  if (!fl_display) return true;
  auto const give_up = std::chrono::steady_clock::now() + longest;
  for (;;) {
    if (take_close_request()) return false;
    bool exposed = false;
    XEvent event;
    while (XCheckIfEvent(fl_display, &event, is_expose, nullptr) == True) {
      fl_handle(event);
      exposed = true;
    }
    if (exposed) {
      Fl::flush();
      // A close that came while the window was drawn ends the start as well.
      return !take_close_request();
    }
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    wait_for_display(left);
  }
}

Scratch_removal::Scratch_removal(std::filesystem::path const& folder, std::string const& leftover_prefix)
{
  namespace fs = std::filesystem;
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  if (entries.empty()) return;
  // Past the numbers a starting process claims for itself.
  auto const base = folder.parent_path();
  for (int n = 0; n < 100 && aside_.empty(); ++n) {
    auto const candidate = base / (leftover_prefix + std::to_string(1'000'000 + ::getpid() % 1'000'000 + n));
    if (::mkdir(candidate.c_str(), 0700) == 0) aside_ = candidate;
  }
  if (aside_.empty()) {
    logging::Log_warning() << "scratch left in " << folder.native() << ": no folder to move it to";
    return;
  }
  for (auto const& entry : entries)
    if (::rename(entry.c_str(), (aside_ / entry.filename()).c_str()) != 0)
      logging::Log_warning() << "scratch " << entry.native() << " left: " << std::strerror(errno);
  removal_ = start_removal({aside_});
  if (!removal_.started())
    logging::Log_warning() << "scratch left in " << aside_.native() << ": " << std::strerror(removal_.error());
}

void Scratch_removal::wait() const { removal_.wait(); }

}  // namespace quorix
