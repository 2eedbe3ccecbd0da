// The whole-process measure of a start, for bench/startup_time.sh:
//   start_to_exit [--dismiss TITLE]... [--key KEYSYM (--learn|--echo) FILE] PROGRAM [ARGUMENT]...
// Starts the program on the display named by DISPLAY, waits until its main
// window (class "ravnbok") is mapped, closes it through the window's close
// box (WM_DELETE_WINDOW, as a user does), closes each message box titled
// TITLE that the closing shows, and waits for the process to end. Prints the
// microseconds from exec to the main window mapped, from exec to the typed
// key echoed (-1 without a key), from exec to the process ended, the exit
// status, the exec's time of day in microseconds since 1970 (to match a
// log's times) and the processor time the process had used when its window
// was mapped and when the key was echoed (all its threads, in microseconds). The X server reports each mapping and each drawing, so
// nothing is polled and no helper process stands between the measure and the
// program.
// With --key the window is given the focus and the key is typed (through the
// X server's test extension, as a keyboard would) before it is closed:
//   --learn FILE  waits until the window has been still for a while, types
//                 the key, waits until it is still again and writes to FILE
//                 the box of pixels the key changed and what it changed them
//                 to: the key's echo;
//   --echo FILE   types the key the moment the window is mapped and closes
//                 the window once the box shows the learned echo.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/tools/x_window_class.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long give_up_us = 30'000'000;

long long microseconds_since(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// The processor time the process has used so far, all its threads, ended
// ones included; -1 when it cannot be read.
long long cpu_microseconds_of(pid_t pid)
{
  clockid_t clock;
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  return static_cast<long long>(used.tv_sec) * 1'000'000 + used.tv_nsec / 1000;
}

std::string title_of(Display* display, Window window)
{
  Atom const utf8_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom const utf8_string = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, utf8_name, 0, 1024, False, utf8_string, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char const*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

void close_window(Display* display, Window window)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// A window can go between its mapping and our look at it.
int ignore_error(Display*, XErrorEvent*) { return 0; }

[[noreturn]] void usage()
{
  std::fputs("usage: start_to_exit [--dismiss TITLE]... [--key KEYSYM (--learn|--echo) FILE] PROGRAM [ARGUMENT]...\n",
             stderr);
  std::exit(2);
}

// A box of the window's pixels.
struct Pixels {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<unsigned long> values;

  bool empty() const { return values.empty(); }
};

Pixels pixels_of(Display* display, Window window, int x, int y, int width, int height)
{
  Pixels box{x, y, width, height, {}};
  XImage* const image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return {};
  box.values.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) box.values.push_back(XGetPixel(image, column, row));
  XDestroyImage(image);
  return box;
}

Pixels whole_window(Display* display, Window window)
{
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  return pixels_of(display, window, 0, 0, attributes.width, attributes.height);
}

// The pixels of `after` inside the smallest box that holds every pixel
// that differs from `before`; empty when none does.
Pixels changed_box(Pixels const& before, Pixels const& after)
{
  if (before.width != after.width || before.height != after.height) return {};
  int left = after.width, top = after.height, right = -1, bottom = -1;
  for (int row = 0; row < after.height; ++row)
    for (int column = 0; column < after.width; ++column) {
      auto const at = static_cast<std::size_t>(row) * static_cast<std::size_t>(after.width) +
                      static_cast<std::size_t>(column);
      if (before.values[at] == after.values[at]) continue;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  if (right < 0) return {};
  Pixels box{left, top, right - left + 1, bottom - top + 1, {}};
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column)
      box.values.push_back(after.values[static_cast<std::size_t>(row) * static_cast<std::size_t>(after.width) +
                                        static_cast<std::size_t>(column)]);
  return box;
}

void write_pixels(char const* path, Pixels const& box)
{
  std::ofstream out(path);
  out << box.x << ' ' << box.y << ' ' << box.width << ' ' << box.height << '\n';
  for (auto const value : box.values) out << value << '\n';
  if (!out.flush()) {
    std::fprintf(stderr, "start_to_exit: cannot write %s\n", path);
    std::exit(2);
  }
}

Pixels read_pixels(char const* path)
{
  std::ifstream in(path);
  Pixels box;
  in >> box.x >> box.y >> box.width >> box.height;
  unsigned long value = 0;
  while (in >> value) box.values.push_back(value);
  if (box.values.size() != static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) ||
      box.empty()) {
    std::fprintf(stderr, "start_to_exit: %s holds no learned echo\n", path);
    std::exit(2);
  }
  return box;
}

bool shows(Display* display, Window window, Pixels const& echo)
{
  return pixels_of(display, window, echo.x, echo.y, echo.width, echo.height).values == echo.values;
}

// Gives the window the keyboard, as a window manager does a new window, and
// types the key.
void type_key(Display* display, Window window, KeyCode key)
{
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv)
{
  std::set<std::string> dismissed_titles;
  char const* key_name = nullptr;
  char const* learn_path = nullptr;
  char const* echo_path = nullptr;
  int first = 1;
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
    std::string const option = argv[first];
    if (option == "--dismiss")
      dismissed_titles.insert(argv[first + 1]);
    else if (option == "--key")
      key_name = argv[first + 1];
    else if (option == "--learn")
      learn_path = argv[first + 1];
    else if (option == "--echo")
      echo_path = argv[first + 1];
    else
      usage();
  }
  if (first >= argc || (key_name != nullptr) != (learn_path != nullptr || echo_path != nullptr) ||
      (learn_path && echo_path))
    usage();

  Display* const display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("start_to_exit: no display\n", stderr);
    return 2;
  }
  XSetErrorHandler(ignore_error);
  KeyCode key = 0;
  int damage_event_base = 0;
  Pixels echo;
  if (key_name) {
    int unused = 0;
    KeySym const symbol = XStringToKeysym(key_name);
    key = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (!key || !XTestQueryExtension(display, &unused, &unused, &unused, &unused) ||
        !XDamageQueryExtension(display, &damage_event_base, &unused)) {
      std::fputs("start_to_exit: no such key, or the display cannot type or report drawing\n", stderr);
      return 2;
    }
    if (echo_path) echo = read_pixels(echo_path);
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  auto const start = Clock::now();
  auto const start_epoch_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  pid_t const pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(ConnectionNumber(display));
    execv(argv[first], argv + first);
    _exit(127);
  }

  // While learning: the window is still once nothing has been drawn in it
  // for this long.
  constexpr long long still_us = 700'000;
  enum class Key_state { none, to_type, typed, done } key_state = key ? Key_state::to_type : Key_state::none;
  Pixels before_key;
  long long last_drawn_us = 0;

  // The process's own descriptor wakes the loop the moment it ends.
  int const process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  long long mapped_us = -1, echoed_us = -1, exit_us = -1, mapped_cpu_us = -1, echoed_cpu_us = -1;
  int status = 0;
  Window main_window = None;
  bool main_window_closed = false;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exit_us = microseconds_since(start);
      break;
    }
    // A start held up by an error box is no measure.
    if (microseconds_since(start) > give_up_us) {
      std::fputs("start_to_exit: no end after 30 s\n", stderr);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return 1;
    }
    bool drawn = false;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (key && event.type == damage_event_base + XDamageNotify) {
        XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
        drawn = true;
      }
      if (event.type == UnmapNotify && event.xunmap.window == main_window) main_window_closed = true;
      if (event.type != MapNotify) continue;
      Window const window = event.xmap.window;
      if (main_window == None && bench::has_class(display, window, "ravnbok")) {
        mapped_us = microseconds_since(start);
        mapped_cpu_us = cpu_microseconds_of(pid);
        main_window = window;
        if (key) {
          XDamageCreate(display, window, XDamageReportNonEmpty);
          last_drawn_us = mapped_us;
        }
        if (echo_path) {
          type_key(display, window, key);
          key_state = Key_state::typed;
          drawn = true;
        }
      } else if (main_window != None && dismissed_titles.count(title_of(display, window))) {
        close_window(display, window);
      }
    }
    long long const now_us = microseconds_since(start);
    if (drawn) last_drawn_us = now_us;
    if (echo_path && key_state == Key_state::typed && drawn && shows(display, main_window, echo)) {
      echoed_us = microseconds_since(start);
      echoed_cpu_us = cpu_microseconds_of(pid);
      key_state = Key_state::done;
    }
    if (learn_path && main_window != None && key_state != Key_state::done && now_us - last_drawn_us > still_us) {
      if (key_state == Key_state::to_type) {
        before_key = whole_window(display, main_window);
        type_key(display, main_window, key);
        key_state = Key_state::typed;
        last_drawn_us = now_us;
      } else {
        auto const changed = changed_box(before_key, whole_window(display, main_window));
        if (changed.empty()) {
          std::fprintf(stderr, "start_to_exit: the key %s changed nothing in the window\n", key_name);
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          return 1;
        }
        write_pixels(learn_path, changed);
        key_state = Key_state::done;
      }
    }
    // A close while the program still holds a modal box is ignored, as a
    // click on the close box would be: the close is repeated every
    // millisecond until the window goes.
    bool const closing = main_window != None && !main_window_closed &&
                         (key_state == Key_state::none || key_state == Key_state::done);
    if (closing) close_window(display, main_window);
    bool const learning = learn_path && main_window != None && key_state != Key_state::done;
    pollfd wake[2] = {{ConnectionNumber(display), POLLIN, 0}, {process, POLLIN, 0}};
    poll(wake, process >= 0 ? 2 : 1, closing || process < 0 ? 1 : learning ? 10 : 100);
  }
  if (process >= 0) close(process);
  XCloseDisplay(display);
  int const exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %lld %d %lld %lld %lld\n", mapped_us, echoed_us, exit_us, exit_status,
              static_cast<long long>(start_epoch_us), mapped_cpu_us, echoed_cpu_us);
  return mapped_us < 0 || (key && key_state != Key_state::done) ? 1 : 0;
}
