#include "ravnbok_gui/shell/start_up.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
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
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui/registers/available_layouts.hpp"
#include "ravnbok_gui_base/error_reports.hpp"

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
// Read by the signal handler: Ctrl+C is not ours when the program was
// started with it ignored.
std::atomic<bool> handles_interrupt = false;
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read in a signal handler");
std::function<void()> termination_close;
std::function<bool()> already_closing;

extern "C" void on_termination_signal(int number)
{
  int const saved_errno = errno;
  // After one SIGTERM or Ctrl+C the next is a user who will not wait, and
  // its default action ends the process. A hang-up never is: a closing
  // terminal and its shell each send one, and the end of a session may send
  // SIGTERM right after it, while the rows are being stored.
  if (number != SIGHUP) {
    std::signal(SIGTERM, SIG_DFL);
    if (handles_interrupt) std::signal(SIGINT, SIG_DFL);
  }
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

// A dialogue open holds the GUI thread in its own loop: it is closed first,
// and whatever it leads to after, until none is left. Until the main window
// can close, every dialogue of the start goes as it comes.
void close_once_no_dialogue_is_open(void*)
{
  // A close begun by the close box goes on as it is: its dialogues (the
  // automatic backup's among them) are not cut short, nor is it begun again.
  if (already_closing && already_closing()) {
    logging::Log_info() << "termination signal: the close under way goes on";
    return;
  }
  if (auto* const dialogue = Fl::modal()) {
    dialogue->hide();
  } else if (termination_close) {
    termination_close();
    return;
  }
  Fl::repeat_timeout(0.05, close_once_no_dialogue_is_open);
}

void on_termination_request(int fd, void*)
{
  char bytes[16];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
  Fl::remove_fd(fd);
  logging::Log_info() << "termination signal: the window is closed";
  Fl::add_timeout(0.0, close_once_no_dialogue_is_open);
}

}  // namespace

bool catch_termination_signals()
{
  if (::pipe2(termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  Fl::add_fd(termination_pipe[0], FL_READ, on_termination_request);
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  // A signal only asks for the close: what it interrupts carries on.
  action.sa_flags = SA_RESTART;
  // One at a time, so that a second Ctrl+C or SIGTERM that comes while the
  // first is taken meets the default action.
  sigemptyset(&action.sa_mask);
  for (int const signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
  handles_interrupt = not_ignored(SIGINT);
  bool const handles_hang_up = not_ignored(SIGHUP);
  return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
         (!handles_interrupt || ::sigaction(SIGINT, &action, nullptr) == 0) &&
         (!handles_hang_up || ::sigaction(SIGHUP, &action, nullptr) == 0);
}

void close_on_termination_signals(std::function<void()> close, std::function<bool()> closing)
{
  termination_close = std::move(close);
  already_closing = std::move(closing);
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
