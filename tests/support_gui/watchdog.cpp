#include "tests/support_gui/watchdog.hpp"

#include <signal.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/platform.hpp"
#include "tests/support_gui/gui_test.hpp"

// FLTK's grab while a drag runs: in no header, but exported.
extern int (*fl_local_grab)(int);

namespace test_support {
namespace {

// Once the watchdog has failed the test, how often it closes the menus and
// dialogues opened again.
constexpr long again_nanoseconds = 100'000'000;

// What the program's end reads runs in a signal handler: fixed storage only.
std::array<char, 2048> end_text{};
std::atomic<std::size_t> end_text_length{0};
// The run's temporary folder, empty when it is none of this program's own.
std::array<char, 4096> run_folder{};
std::array<std::atomic<pid_t>, 4> ended_first{};

// Each wait of FLTK's notes the loop that waits before it sleeps, and sets
// the limit's timer, a file descriptor that FLTK's event loop waits on, so
// that whatever loop runs (a menu's, a dialogue's) hears of it; nothing
// else wakes a loop, whose sleep without end is the fault to be seen. The
// program's end is a signal, which needs no loop.
int limit_timer = -1;
timer_t end_timer{};
bool end_timer_made = false;

using Clock = std::chrono::steady_clock;

std::chrono::seconds test_limit{};
std::chrono::seconds test_last_resort{};
bool running = false;
bool rescued = false;
std::vector<std::string const*> awaited;

// The loop that waits, and since when, while it stays the same.
struct Watched {
  explicit Watched(Fl_Widget* widget) : tracker(widget) {}
  Fl_Widget_Tracker tracker;
  Clock::time_point since = Clock::now();
};
std::optional<Watched> watched;

void set_end_text(std::string const& text)
{
  end_text_length = 0;
  auto const size = std::min(text.size(), end_text.size());
  std::memcpy(end_text.data(), text.data(), size);
  end_text_length = size;
}

void write_all(int fd, char const* text, std::size_t size)
{
  while (size > 0) {
    auto const written = ::write(fd, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Waits for the child to end, at most the seconds.
void reap(pid_t child, int seconds)
{
  timespec const step{0, 10'000'000};
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    pid_t const reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == child || (reaped < 0 && errno != EINTR)) return;
    ::nanosleep(&step, nullptr);
  }
}

// Async-signal-safe throughout: the test may be anywhere, inside malloc.
void end_the_program(int)
{
  write_all(STDERR_FILENO, end_text.data(), end_text_length.load());
  for (auto& process : ended_first)
    if (pid_t const pid = process.load(); pid > 0 && ::kill(pid, SIGTERM) == 0) reap(pid, 5);
  if (run_folder[0]) {
    char rm[] = "rm";
    char force[] = "-rf";
    char last_option[] = "--";
    char* const arguments[] = {rm, force, last_option, run_folder.data(), nullptr};
    char* const environment[] = {nullptr};
    pid_t const child = ::_Fork();
    if (child == 0) {
      ::execve("/bin/rm", arguments, environment);
      ::_exit(127);
    }
    if (child > 0) reap(child, 10);
  }
  ::_exit(1);
}

// Zero disarms it.
void set_limit_timer(std::chrono::nanoseconds first, std::chrono::nanoseconds every = {})
{
  auto const at = [](std::chrono::nanoseconds time) {
    return timespec{static_cast<time_t>(time.count() / 1'000'000'000), static_cast<long>(time.count() % 1'000'000'000)};
  };
  itimerspec const timer{at(every), at(first)};
  if (limit_timer >= 0) ::timerfd_settime(limit_timer, 0, &timer, nullptr);
}

void set_end_timer(std::chrono::seconds after)
{
  itimerspec at{};
  at.it_value.tv_sec = after.count();
  if (end_timer_made) ::timer_settime(end_timer, 0, &at, nullptr);
}

// A menu's window is modal too, but only its own loop may close it.
bool is_dialogue(Fl_Window const& window) { return window.modal() && !dynamic_cast<Fl_Menu_Window const*>(&window); }

std::string dialogue_text(Fl_Window const& window)
{
  return std::string("the dialogue \"") + (window.label() ? window.label() : "") + "\" to be closed";
}

// The innermost of the loops that wait for someone: the open menu's, a
// drag's (FLTK's runs until the mouse button is let go), a dialogue's.
std::optional<std::pair<Fl_Widget*, std::string>> waiting_loop()
{
  if (auto* const menu = dynamic_cast<Fl_Menu_Window*>(Fl::grab()))
    return {{menu, menu->shown() ? "a choice in the open menu"
                                 : "an event to end the menu's loop: its menu was answered and closed, and the "
                                   "loop slept on"}};
  if (fl_local_grab && Fl::pushed()) return {{Fl::pushed(), "the drag's end (its mouse button let go)"}};
  if (auto* const modal = Fl::modal(); modal && is_dialogue(*modal)) return {{modal, dialogue_text(*modal)}};
  return std::nullopt;
}

// Closes what runs a loop of its own; the windows the test made stay for
// its tear-down.
void close_loops()
{
  quorix::close_open_menu();
  if (fl_local_grab) Fl::pushed(nullptr);
  std::vector<Fl_Window*> dialogues;
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (is_dialogue(*window)) dialogues.push_back(window);
  for (auto* const window : dialogues) window->hide();
}

void rescue(std::string const& waited_for)
{
  rescued = true;
  std::string also;
  for (auto const* note : awaited) also += "; " + *note;
  auto const picture = screenshot_folder() / (running_test_name() + "-watchdog.ppm");
  bool const saved = save_screenshot(picture);
  ADD_FAILURE() << "the test waited " << test_limit.count() << " s for " << waited_for << also
                << ". The watchdog closes its menus and dialogues."
                << (saved ? "\nThe screen then: " + picture.string() : std::string());
  set_end_text("\n" + running_test_name() + ": the test had not ended " + std::to_string(test_limit.count()) +
               " s after the watchdog closed its menus and dialogues; it waited for " + waited_for + also +
               ". The watchdog ends the program.\n");
  set_end_timer(test_limit);
  set_limit_timer(std::chrono::nanoseconds(again_nanoseconds), std::chrono::nanoseconds(again_nanoseconds));
  close_loops();
}

void note_the_loop(void*)
{
  if (!running || rescued) return;
  auto const loop = waiting_loop();
  if (!loop) {
    watched.reset();
  } else if (!watched || watched->tracker.widget() != loop->first) {
    watched.emplace(loop->first);
    set_limit_timer(test_limit);
  }
}

void at_the_limit(int fd, void*)
{
  std::uint64_t expirations = 0;
  if (::read(fd, &expirations, sizeof expirations) < 0 || !running) return;
  if (rescued) {
    close_loops();
    return;
  }
  auto const loop = waiting_loop();
  if (!loop || !watched || watched->tracker.widget() != loop->first) return;
  auto const waited = Clock::now() - watched->since;
  if (waited >= test_limit)
    rescue(loop->second);
  else
    set_limit_timer(test_limit - waited);
}

// A test held in a debugger is not hanging.
bool under_a_debugger()
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("TracerPid:")) return line.find_first_not_of(" \t0", 10) != std::string::npos;
  return false;
}

}  // namespace

Watchdog::Watchdog(std::chrono::seconds limit, std::chrono::seconds last_resort)
{
  test_limit = limit;
  test_last_resort = last_resort;
}

void Watchdog::OnTestProgramStart(::testing::UnitTest const&)
{
  limit_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (limit_timer >= 0) Fl::add_fd(limit_timer, FL_READ, at_the_limit);
  Fl::add_check(note_the_loop);
  int const end_signal = SIGRTMIN + 2;
  struct sigaction action{};
  action.sa_handler = end_the_program;
  ::sigaction(end_signal, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = end_signal;
  end_timer_made = ::timer_create(CLOCK_MONOTONIC, &event, &end_timer) == 0;
  // Only the folder that the tests' main made for this run.
  char const* const folder = std::getenv("TMPDIR");
  auto const own = "ravnbok-test-" + std::to_string(::getpid()) + "-";
  if (folder && std::filesystem::path(folder).filename().string().starts_with(own) &&
      std::strlen(folder) < run_folder.size())
    std::strcpy(run_folder.data(), folder);
}

void Watchdog::OnTestStart(::testing::TestInfo const&)
{
  rescued = false;
  watched.reset();
  running = !under_a_debugger();
  if (!running) return;
  set_end_text("\n" + running_test_name() + ": the test had not ended " + std::to_string(test_last_resort.count()) +
               " s after it began. The watchdog ends the program.\n");
  set_end_timer(test_last_resort);
}

void Watchdog::OnTestEnd(::testing::TestInfo const&)
{
  set_limit_timer({});
  set_end_timer({});
  running = false;
  watched.reset();
}

Awaiting::Awaiting(std::string what) : what_(std::move(what)) { awaited.push_back(&what_); }

Awaiting::~Awaiting() { std::erase(awaited, &what_); }

void end_before_the_program(pid_t process)
{
  for (auto& slot : ended_first) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, process)) return;
  }
}

}  // namespace test_support
