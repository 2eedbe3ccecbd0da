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

// What the program's end reads runs in a signal handler: fixed storage
// only, two texts, the one in force whole while the other is written.
struct End_text {
  std::array<char, 2048> text{};
  std::size_t length = 0;
};
std::array<End_text, 2> end_texts;
std::atomic<int> end_text_in_force{0};
// When the test began and when it last came round FLTK's event loop, on
// the monotonic clock, for the program's end to tell.
std::atomic<std::int64_t> began_at{0};
std::atomic<std::int64_t> came_round_at{0};
// The run's temporary folder, empty when it is none of this program's own.
std::array<char, 4096> run_folder{};
std::array<std::atomic<pid_t>, 4> ended_first{};

// Each wait of FLTK's notes the loop that waits before it sleeps, and sets
// the limit's timer, a file descriptor that FLTK's event loop waits on, so
// that whatever loop runs (a menu's, a dialogue's) hears of it. The timer
// is armed only while a loop is watched: its descriptor wakes whatever
// loop sleeps then, and one that sleeps on after its dialogue was closed
// would run its condition again and return, hiding the fault to be seen.
// The program's end is a signal, which needs no loop and returns to none.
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

// What the program's end says: why it ends, and the last loop watched:
// what it waited for, from when and, once it was over, until when.
std::string end_reason;
struct Last_loop {
  std::string what;
  std::string from;
  std::string to;
};
std::optional<Last_loop> last_loop;

// Async-signal-safe.
std::int64_t monotonic_now()
{
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Seconds with one decimal; async-signal-safe. Returns the end.
char* write_seconds(char* out, std::int64_t nanoseconds)
{
  auto const tenths = std::max<std::int64_t>(nanoseconds, 0) / 100'000'000;
  std::array<char, 24> digits{};
  std::size_t count = 0;
  auto whole = tenths / 10;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (count > 0) *out++ = digits[--count];
  *out++ = '.';
  *out++ = static_cast<char>('0' + tenths % 10);
  return out;
}

std::string seconds_into_the_test()
{
  std::array<char, 32> text{};
  return {text.data(), write_seconds(text.data(), monotonic_now() - began_at.load())};
}

void set_end_text(std::string const& text)
{
  int const next = 1 - end_text_in_force.load();
  auto& end_text = end_texts[static_cast<std::size_t>(next)];
  end_text.length = std::min(text.size(), end_text.text.size());
  std::memcpy(end_text.text.data(), text.data(), end_text.length);
  end_text_in_force = next;
}

void refresh_end_text()
{
  std::string text = "\n" + end_reason + ".";
  if (!awaited.empty()) {
    text += " It awaited ";
    for (auto const* note : awaited) text += (note == awaited.front() ? "" : "; ") + *note;
    text += ".";
  }
  if (last_loop && last_loop->to.empty())
    text += " It waits for " + last_loop->what + ", since " + last_loop->from + " s after it began.";
  else if (last_loop)
    text += " It waited for " + last_loop->what + " from " + last_loop->from + " s to " + last_loop->to +
            " s after it began.";
  set_end_text(text);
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
  auto const& end_text = end_texts[static_cast<std::size_t>(end_text_in_force.load())];
  write_all(STDERR_FILENO, end_text.text.data(), end_text.length);
  // Where it stopped: in a wait that nothing wakes, or outside the loop.
  std::array<char, 128> round{};
  char* end = round.data();
  auto const add = [&end](char const* text) {
    while (*text) *end++ = *text++;
  };
  if (auto const began = began_at.load(), came_round = came_round_at.load(); came_round >= began) {
    add(" It last came round FLTK's event loop ");
    end = write_seconds(end, came_round - began);
    add(" s after it began.");
  } else {
    add(" It has not come round FLTK's event loop since it began.");
  }
  add(" The watchdog ends the program.\n");
  write_all(STDERR_FILENO, round.data(), static_cast<std::size_t>(end - round.data()));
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
  end_reason = running_test_name() + ": the test had not ended " + std::to_string(test_limit.count()) +
               " s after the watchdog closed its menus and dialogues";
  refresh_end_text();
  set_end_timer(test_limit);
  set_limit_timer(std::chrono::nanoseconds(again_nanoseconds), std::chrono::nanoseconds(again_nanoseconds));
  close_loops();
}

// Watches the innermost loop that waits from the moment it is seen, and
// stands down when none waits.
void watch(std::optional<std::pair<Fl_Widget*, std::string>> const& loop)
{
  if (!loop) {
    if (!watched) return;
    watched.reset();
    set_limit_timer({});
    if (last_loop) last_loop->to = seconds_into_the_test();
    refresh_end_text();
    return;
  }
  if (watched && watched->tracker.widget() == loop->first) {
    // A menu's loop that sleeps on after its menu was closed says so.
    if (last_loop && last_loop->what != loop->second) {
      last_loop->what = loop->second;
      refresh_end_text();
    }
    return;
  }
  watched.emplace(loop->first);
  set_limit_timer(test_limit);
  last_loop = Last_loop{loop->second, seconds_into_the_test(), {}};
  refresh_end_text();
}

void note_the_loop(void*)
{
  came_round_at = monotonic_now();
  if (!running || rescued) return;
  watch(waiting_loop());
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
  if (!loop || !watched || watched->tracker.widget() != loop->first) {
    watch(loop);
    return;
  }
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
  last_loop.reset();
  set_limit_timer({});
  running = !under_a_debugger();
  if (!running) return;
  began_at = monotonic_now();
  end_reason = running_test_name() + ": the test had not ended " + std::to_string(test_last_resort.count()) +
               " s after it began";
  refresh_end_text();
  set_end_timer(test_last_resort);
}

void Watchdog::OnTestEnd(::testing::TestInfo const&)
{
  set_limit_timer({});
  set_end_timer({});
  running = false;
  watched.reset();
}

Awaiting::Awaiting(std::string what) : what_(std::move(what))
{
  awaited.push_back(&what_);
  if (running) refresh_end_text();
}

Awaiting::~Awaiting()
{
  std::erase(awaited, &what_);
  if (running) refresh_end_text();
}

void bound_the_test(std::chrono::seconds within, std::string const& waiting_for)
{
  if (!running || rescued) return;
  end_reason = running_test_name() + ": the test had not ended within its bound of " +
               std::to_string(within.count()) + " s, waiting for " + waiting_for;
  refresh_end_text();
  set_end_timer(within);
}

void end_before_the_program(pid_t process)
{
  for (auto& slot : ended_first) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, process)) return;
  }
}

}  // namespace test_support
