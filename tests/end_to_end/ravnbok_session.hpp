// The real ravnbok program for end-to-end tests: started under a virtual
// display of its own with a fresh home folder and a log, watched through
// its windows' titles, driven with xdotool keys and read through its log.
// Each test gets its own X server, so tests running side by side never see
// or steal each other's windows.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace test_support {

using namespace std::chrono_literals;

// What a short command run without a shell wrote, and its exit status.
struct Command_result {
  std::optional<int> status;
  std::string output;
  std::string error_output;
};
Command_result run_program_for_test(std::vector<std::string> const& argv, std::chrono::milliseconds timeout = 10s);

// An Xvfb server on a free display number, ended with the object.
class Virtual_display {
public:
  Virtual_display();
  ~Virtual_display();
  Virtual_display(Virtual_display const&) = delete;
  Virtual_display& operator=(Virtual_display const&) = delete;

  // ":N"
  std::string const& name() const { return name_; }
  // Ends the server now, as the end of a session or of an ssh -X
  // connection ends it under its clients; true once it has gone.
  bool end();

private:
  std::unique_ptr<Child_process> server_;
  std::string name_;
};

// "pid name" of each process still in the session.
std::vector<std::string> processes_in_session(pid_t session);

// The ravnbok program that a launcher (scripts/run) started, its grandchild.
struct Launched_program {
  pid_t pid = 0;
  pid_t session = 0;
};
std::optional<Launched_program> launched_program(pid_t launcher);

// xprop's line of the window's property ("WM_CLASS", "WM_WINDOW_ROLE"), by
// which GTK's windows are told from FLTK's.
std::string window_property(std::string const& window, std::string const& property);

class Ravnbok_session {
public:
  struct Options {
    std::vector<std::string> arguments;
    // False starts the program without HOME in its environment.
    bool home = true;
    // The home folder of another session, shared with it; empty for one of
    // this session's own.
    std::filesystem::path shared_home = {};
    // A script that starts the program on a virtual display of its own when
    // DISPLAY is not set (scripts/run): started in the program's place with
    // the arguments and without DISPLAY, and the session then works on the
    // display the program was given.
    std::vector<std::string> launcher = {};
    // False lets FLTK show the desktop's file chooser (GTK's), as a user's
    // run does; true drives FLTK's own.
    bool fltk_file_chooser = true;
  };

  // Starts the program with "--log" and the arguments. The test process's
  // DISPLAY and HOME are set for the program while the session lives.
  explicit Ravnbok_session(Options options);
  Ravnbok_session() : Ravnbok_session(Options{}) {}
  ~Ravnbok_session();

  std::filesystem::path const& home() const { return home_.path(); }
  // ":N", the program's X display.
  std::string const& display_name() const { return display_name_; }
  // The session of the processes a launcher started in a session of their
  // own (the program and its display's), 0 without a launcher.
  pid_t launched_session() const { return launched_session_; }
  std::filesystem::path log_file() const { return home_ / "ravnbok.log"; }
  std::string log() const;
  // How often a modal window of this title was opened so far, as the log
  // tells at debug level ("--debug").
  int times_opened(std::string const& title) const;

  // The X window ids of the visible windows with exactly this title (UTF-8),
  // after waiting up to the time for one to be there.
  std::optional<std::string> wait_for_window(std::string const& title, std::chrono::milliseconds timeout = 60s);
  bool window_is_shown(std::string const& title);
  // Whether one of the program's menus (the menu bar's, a right-click
  // menu, a choice's list) is up, after waiting up to the time for one:
  // FLTK maps them past the window manager (override-redirect).
  bool menu_is_shown(std::chrono::milliseconds timeout = 10s);
  // Every visible window with its title, for failure messages.
  std::string visible_windows() const;
  // Gives the window the keyboard (there is no window manager to do it) and
  // types the keys, in xdotool's names ("alt+f", "Return").
  void press_keys(std::string const& window_id, std::vector<std::string> const& keys);
  // The keys as a person presses them at a wait box, which takes a key only
  // once it has been on the screen for half a second, after half a second
  // without a key: a person's moment to see it comes first.
  void press_keys_at_a_wait_box(std::string const& window_id, std::vector<std::string> const& keys);
  // Types the text into the window, characters outside ASCII included.
  void type_text(std::string const& window_id, std::string const& text);
  // Waits for the window and closes it with Return.
  void dismiss(std::string const& title);
  // Closes the window as its close box does (WM_DELETE_WINDOW).
  void close_window(std::string const& window_id);
  // A new book of the standard chart through "Opret nyt regnskab"; true
  // once the main window shows it.
  bool create_book(std::string const& main_window, std::string const& name, std::string const& first_day,
                   std::string const& last_day);
  // The main window on the book selection, with the start's notice of the
  // options out of the way.
  std::string wait_until_ready();

  void screenshot(std::string const& name) const;
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 60s);
  // Ends the program's own X server under it (not a launcher's).
  bool end_display() { return display_ && display_->end(); }
  Child_process& program() { return *program_; }

  // The X window ids of the visible windows with exactly this title.
  std::vector<std::string> visible_windows_titled(std::string const& title) const;

private:
  void find_the_launched_program();

  std::unique_ptr<Virtual_display> display_;
  std::string display_name_;
  pid_t launched_session_ = 0;
  Temp_dir home_;
  std::vector<std::unique_ptr<Scoped_env>> environment_;
  std::unique_ptr<Child_process> program_;
};

}  // namespace test_support
