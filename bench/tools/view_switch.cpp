// The whole-process measure of switching views, for bench/view_switch.sh:
//   view_switch [--pid PID] [--server-pid PID] [--quiet MS] [--rounds N] LABEL=KEY...
// Finds the program's main window (class "ravnbok") on the display named by
// DISPLAY and gives it the keyboard. Then, round after round, it sends each
// KEY in turn as a keyboard does (through XTest; "ctrl+5" is modifiers
// joined by "+" and an X key name) and follows the window's damage: a
// switch takes from the key to the last drawing that reached the window,
// once nothing has been drawn for the quiet time (default 1000 ms). The X
// server reports every drawing as it carries it out, so nothing is polled
// and no helper process stands between the key and the measure.
// Prints one line per switch:
//   LABEL ROUND MICROSECONDS DRAWINGS RSS_KIB CPU_US SERVER_CPU_US
// RSS_KIB is the program's resident size once the switch is drawn, CPU_US
// the time its main (GUI) thread ran from the key to then, SERVER_CPU_US the
// time the X server ran meanwhile (0 without --pid or --server-pid; the
// kernel's per-task run time, so other work on the machine does not count);
// a switch that draws nothing within 10 s prints -1.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/tools/x_window_class.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long no_drawing_us = 10'000'000;

long long microseconds_between(Clock::time_point from, Clock::time_point to)
{
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

[[noreturn]] void usage()
{
  std::fputs("usage: view_switch [--pid PID] [--server-pid PID] [--quiet MS] [--rounds N] LABEL=KEY...\n", stderr);
  std::exit(2);
}

// The first viewable top-level window of the program.
Window find_main_window(Display* display)
{
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        bench::has_class(display, children[i], "ravnbok"))
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

long resident_kib(long pid)
{
  if (pid <= 0) return 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

// The nanoseconds the process's main thread has run, 0 without one.
long long run_time_ns(long pid)
{
  if (pid <= 0) return 0;
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  schedstat >> ns;
  return ns;
}

struct Key {
  std::vector<KeyCode> modifiers;
  KeyCode key = 0;
};

Key parse_key(Display* display, std::string const& text)
{
  Key result;
  std::size_t start = 0;
  for (;;) {
    auto const plus = text.find('+', start);
    auto const name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (plus == std::string::npos) {
      KeySym const symbol = XStringToKeysym(name.c_str());
      if (symbol == NoSymbol) {
        std::fprintf(stderr, "view_switch: no key named %s\n", name.c_str());
        std::exit(2);
      }
      result.key = XKeysymToKeycode(display, symbol);
      return result;
    }
    char const* const modifier = name == "ctrl" ? "Control_L" : name == "shift" ? "Shift_L" : name == "alt" ? "Alt_L" : nullptr;
    if (!modifier) {
      std::fprintf(stderr, "view_switch: no modifier named %s\n", name.c_str());
      std::exit(2);
    }
    result.modifiers.push_back(XKeysymToKeycode(display, XStringToKeysym(modifier)));
    start = plus + 1;
  }
}

void send(Display* display, Key const& key)
{
  for (auto const modifier : key.modifiers) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
  XTestFakeKeyEvent(display, key.key, True, CurrentTime);
  XTestFakeKeyEvent(display, key.key, False, CurrentTime);
  for (auto modifier = key.modifiers.rbegin(); modifier != key.modifiers.rend(); ++modifier)
    XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
  XFlush(display);
}

struct Drawn {
  long long microseconds = -1;
  int drawings = 0;
};

// Follows the damage from the key on until the window has been still for
// the quiet time.
Drawn follow(Display* display, int damage_event, Clock::time_point key_time, long long quiet_us)
{
  Drawn drawn;
  Clock::time_point last = key_time;
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event + XDamageNotify) continue;
      last = Clock::now();
      ++drawn.drawings;
    }
    auto const now = Clock::now();
    long long const waited = drawn.drawings == 0 ? no_drawing_us : quiet_us;
    long long const still = microseconds_between(last, now);
    if (still >= waited) break;
    pollfd wake{ConnectionNumber(display), POLLIN, 0};
    poll(&wake, 1, static_cast<int>((waited - still) / 1000 + 1));
  }
  if (drawn.drawings > 0) drawn.microseconds = microseconds_between(key_time, last);
  return drawn;
}

}  // namespace

int main(int argc, char** argv)
{
  long pid = 0;
  long server_pid = 0;
  long long quiet_us = 1'000'000;
  int rounds = 1;
  std::vector<std::pair<std::string, std::string>> steps;
  for (int i = 1; i < argc; ++i) {
    std::string const argument = argv[i];
    if (argument == "--pid" || argument == "--server-pid" || argument == "--quiet" || argument == "--rounds") {
      if (i + 1 >= argc) usage();
      long long const value = std::atoll(argv[++i]);
      if (argument == "--pid") pid = static_cast<long>(value);
      if (argument == "--server-pid") server_pid = static_cast<long>(value);
      if (argument == "--quiet") quiet_us = value * 1000;
      if (argument == "--rounds") rounds = static_cast<int>(value);
      continue;
    }
    auto const equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) usage();
    steps.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
  }
  if (steps.empty() || rounds < 1) usage();

  Display* const display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("view_switch: no display\n", stderr);
    return 2;
  }
  int damage_event = 0, damage_error = 0, xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) {
    std::fputs("view_switch: the display has no DAMAGE or XTEST extension\n", stderr);
    return 2;
  }
  Window const window = find_main_window(display);
  if (window == None) {
    std::fputs("view_switch: no main window of the program is shown\n", stderr);
    return 1;
  }
  std::vector<Key> keys;
  for (auto const& step : steps) keys.push_back(parse_key(display, step.second));

  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  // Every drawing is reported, each as it is carried out.
  Damage const damage = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  for (int round = 1; round <= rounds; ++round) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      // Anything still reported belongs to the switch before.
      XSync(display, False);
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
      }
      auto const cpu_before = run_time_ns(pid);
      auto const server_before = run_time_ns(server_pid);
      auto const key_time = Clock::now();
      send(display, keys[s]);
      auto const drawn = follow(display, damage_event, key_time, quiet_us);
      // The quiet time after the last drawing is idle for both.
      auto const cpu_us = (run_time_ns(pid) - cpu_before) / 1000;
      auto const server_us = (run_time_ns(server_pid) - server_before) / 1000;
      std::printf("%s %d %lld %d %ld %lld %lld\n", steps[s].first.c_str(), round, drawn.microseconds, drawn.drawings,
                  resident_kib(pid), cpu_us, server_us);
      std::fflush(stdout);
    }
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
