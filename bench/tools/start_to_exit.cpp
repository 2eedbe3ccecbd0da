// The whole-process measure of a start, for bench/startup_time.sh:
//   start_to_exit [--dismiss TITLE]... PROGRAM [ARGUMENT]...
// Starts the program on the display named by DISPLAY, waits until its main
// window (class "ravnbok") is mapped, closes it at once through the window's
// close box (WM_DELETE_WINDOW, as a user does), closes each message box titled
// TITLE that the closing shows, and waits for the process to end. Prints the
// microseconds from exec to the main window mapped, from exec to the process
// ended, the exit status and the exec's time of day in microseconds since 1970
// (to match a log's times). The X server reports each mapping, so nothing is
// polled and no helper process stands between the measure and the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  std::fputs("usage: start_to_exit [--dismiss TITLE]... PROGRAM [ARGUMENT]...\n", stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
  std::set<std::string> dismissed_titles;
  int first = 1;
  while (first < argc && std::strcmp(argv[first], "--dismiss") == 0) {
    if (first + 1 >= argc) usage();
    dismissed_titles.insert(argv[first + 1]);
    first += 2;
  }
  if (first >= argc) usage();

  Display* const display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("start_to_exit: no display\n", stderr);
    return 2;
  }
  XSetErrorHandler(ignore_error);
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

  // The process's own descriptor wakes the loop the moment it ends.
  int const process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  long long mapped_us = -1, exit_us = -1;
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
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == UnmapNotify && event.xunmap.window == main_window) main_window_closed = true;
      if (event.type != MapNotify) continue;
      Window const window = event.xmap.window;
      if (main_window == None && bench::has_class(display, window, "ravnbok")) {
        mapped_us = microseconds_since(start);
        main_window = window;
      } else if (main_window != None && dismissed_titles.count(title_of(display, window))) {
        close_window(display, window);
      }
    }
    // A close while the program still holds a modal box is ignored, as a
    // click on the close box would be: the close is repeated every
    // millisecond until the window goes.
    bool const closing = main_window != None && !main_window_closed;
    if (closing) close_window(display, main_window);
    pollfd wake[2] = {{ConnectionNumber(display), POLLIN, 0}, {process, POLLIN, 0}};
    poll(wake, process >= 0 ? 2 : 1, closing || process < 0 ? 1 : 100);
  }
  if (process >= 0) close(process);
  XCloseDisplay(display);
  int const exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %d %lld\n", mapped_us, exit_us, exit_status, static_cast<long long>(start_epoch_us));
  return mapped_us < 0 ? 1 : 0;
}
