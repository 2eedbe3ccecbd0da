#include "tests/end_to_end/ravnbok_session.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support_gui/gui_test.hpp"

// Last: its macros (None, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace test_support {
namespace {

std::string const xdotool = "/usr/bin/xdotool";

// xdotool types a letter missing from the keyboard map by binding it to a
// spare key for a moment; a program slow to read the key under load then
// sees the key unbound and the letter is lost. The Danish letters get keys
// of their own once, so typing them binds nothing.
void bind_danish_letters(std::string const& display_name)
{
  std::unique_ptr<Display, decltype(&XCloseDisplay)> const display(XOpenDisplay(display_name.c_str()),
                                                                   &XCloseDisplay);
  if (!display) throw std::runtime_error("no connection to the virtual display " + display_name);
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display.get(), &first, &last);
  int per_code = 0;
  std::unique_ptr<KeySym, decltype(&XFree)> const map(
      XGetKeyboardMapping(display.get(), static_cast<KeyCode>(first), last - first + 1, &per_code), &XFree);
  auto const unused = [&](int code) {
    for (int i = 0; i < per_code; ++i)
      if (map.get()[(code - first) * per_code + i] != NoSymbol) return false;
    return true;
  };
  KeySym const letters[][2] = {{XK_ae, XK_AE}, {XK_oslash, XK_Oslash}, {XK_aring, XK_Aring}};
  int code = last;
  for (auto const& letter : letters) {
    if (XKeysymToKeycode(display.get(), letter[0]) != 0) continue;
    while (code >= first && !unused(code)) --code;
    if (code < first) throw std::runtime_error("no spare key for a Danish letter on " + display_name);
    KeySym pair[2] = {letter[0], letter[1]};
    XChangeKeyboardMapping(display.get(), code--, 2, pair, 1);
  }
  XSync(display.get(), False);
}

// A file of /proc, empty when its process has ended or it is not ours.
std::string proc_file(std::filesystem::path const& path)
{
  try {
    return read_file(path);
  } catch (std::exception const&) {
    return {};
  }
}

struct Process {
  pid_t pid = 0;
  std::string name;
  pid_t parent = 0;
  pid_t session = 0;
};

// The processes in /proc now; one that ends while it is read is left out.
std::vector<Process> processes()
{
  std::vector<Process> found;
  std::error_code error;
  for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
    auto const name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state parent group session ...": the name may hold blanks
    // and parentheses.
    auto const stat = proc_file(entry.path() / "stat");
    auto const name_end = stat.rfind(')');
    auto const name_start = stat.find('(');
    if (name_end == std::string::npos || name_start == std::string::npos) continue;
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    Process process{.pid = std::stoi(name), .name = stat.substr(name_start + 1, name_end - name_start - 1)};
    if (rest >> state >> process.parent >> process.session >> process.session) found.push_back(process);
  }
  return found;
}

// A variable of the process's environment, empty when it has none.
std::string environment_variable(pid_t pid, std::string const& name)
{
  std::istringstream variables(proc_file("/proc/" + std::to_string(pid) + "/environ"));
  for (std::string variable; std::getline(variables, variable, '\0');)
    if (variable.starts_with(name + "=")) return variable.substr(name.size() + 1);
  return {};
}

}  // namespace

std::vector<std::string> processes_in_session(pid_t session)
{
  std::vector<std::string> found;
  for (auto const& process : processes())
    if (process.session == session) found.push_back(std::to_string(process.pid) + " " + process.name);
  return found;
}

std::optional<Launched_program> launched_program(pid_t launcher)
{
  auto const all = processes();
  for (auto const& process : all) {
    if (process.name != "ravnbok") continue;
    auto const parent = std::find_if(all.begin(), all.end(), [&](auto const& p) { return p.pid == process.parent; });
    if (parent != all.end() && parent->parent == launcher) return Launched_program{process.pid, process.session};
  }
  return std::nullopt;
}

Command_result run_program_for_test(std::vector<std::string> const& argv, std::chrono::milliseconds timeout)
{
  Child_process child(argv);
  Command_result result;
  result.status = child.wait(timeout);
  // The output of a child that ended at once may still wait in the pipe.
  while (auto const line = child.read_line(timeout)) result.output += *line + "\n";
  result.error_output = child.error_output();
  return result;
}

std::string window_property(std::string const& window, std::string const& property)
{
  return run_program_for_test({"/usr/bin/xprop", "-id", window, property}).output;
}

Virtual_display::Virtual_display()
{
  // Xvfb picks a free display number and writes it on standard output.
  server_ = std::make_unique<Child_process>(std::vector<std::string>{
      "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
  auto const number = server_->read_line(20s);
  if (!number) throw std::runtime_error("Xvfb did not start: " + server_->error_output());
  name_ = ":" + *number;
  bind_danish_letters(name_);
}

Virtual_display::~Virtual_display() { end(); }

bool Virtual_display::end()
{
  // Ended politely, the server removes its lock file and socket. A server
  // already ended and waited for may have given its number to another.
  if (!server_->wait(0ms)) ::kill(server_->pid(), SIGTERM);
  return server_->wait(10s).has_value();
}

Ravnbok_session::Ravnbok_session(Options options)
{
  auto const set = [&](std::string name, std::optional<std::string> value) {
    environment_.push_back(std::make_unique<Scoped_env>(std::move(name), std::move(value)));
  };
  if (options.launcher.empty()) {
    display_ = std::make_unique<Virtual_display>();
    display_name_ = display_->name();
    set("DISPLAY", display_name_);
  } else {
    set("DISPLAY", std::nullopt);
  }
  auto const home = options.shared_home.empty() ? home_.path() : options.shared_home;
  set("HOME", options.home ? std::optional<std::string>(home.string()) : std::nullopt);
  set("RAVNBOK_FLTK_FILE_CHOOSER", options.fltk_file_chooser ? std::optional<std::string>("1") : std::nullopt);
  // Fontconfig keeps its cache until the process ends, by design.
  set("LSAN_OPTIONS", "suppressions=" RAVNBOK_LSAN_SUPPRESSIONS ":print_suppressions=0");
  auto argv = options.launcher.empty() ? std::vector<std::string>{RAVNBOK_PROGRAM} : options.launcher;
  argv.insert(argv.end(), {"--log", log_file().string()});
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  program_ = std::make_unique<Child_process>(argv);
  if (!options.launcher.empty()) find_the_launched_program();
}

// The launcher's child starts the program once the display is up; the
// program's environment names the display and its key.
void Ravnbok_session::find_the_launched_program()
{
  auto const give_up = std::chrono::steady_clock::now() + 60s;
  while (launched_session_ == 0) {
    if (std::chrono::steady_clock::now() >= give_up || program_->wait(0ms))
      throw std::runtime_error("the launcher started no ravnbok: " + program_->error_output());
    if (auto const launched = launched_program(program_->pid())) {
      launched_session_ = launched->session;
      display_name_ = environment_variable(launched->pid, "DISPLAY");
      environment_.push_back(std::make_unique<Scoped_env>("DISPLAY", display_name_));
      environment_.push_back(
          std::make_unique<Scoped_env>("XAUTHORITY", environment_variable(launched->pid, "XAUTHORITY")));
    } else {
      std::this_thread::sleep_for(50ms);
    }
  }
  bind_danish_letters(display_name_);
}

Ravnbok_session::~Ravnbok_session()
{
  if (!program_->wait(0ms)) {
    ADD_FAILURE() << "ravnbok still running at the end of the test";
    screenshot("still-running");
  }
  if (launched_session_ != 0) {
    // Asked first, so that the display removes its lock file.
    for (int signal : {SIGTERM, SIGKILL}) {
      for (int i = 0; i < 100 && !processes_in_session(launched_session_).empty(); ++i) {
        if (i == 0) ::kill(-launched_session_, signal);
        std::this_thread::sleep_for(50ms);
      }
    }
  }
  // The last set first: a variable may be set twice.
  while (!environment_.empty()) environment_.pop_back();
}

std::string Ravnbok_session::log() const { return read_file(log_file()); }

int Ravnbok_session::times_opened(std::string const& title) const
{
  auto const text = log();
  std::string const mark = "] Modal window open \"" + title + "\"";
  int count = 0;
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
  return count;
}

std::vector<std::string> Ravnbok_session::visible_windows_titled(std::string const& title) const
{
  // "search --name" cannot match titles with æ, ø or å: compare them here.
  // A window that goes while xdotool looks at it (a menu closing, say) ends
  // xdotool with an X error and a partial answer: look again then.
  for (int attempt = 0;; ++attempt) {
    std::vector<std::string> found;
    auto const search = run_program_for_test({xdotool, "search", "--onlyvisible", "--name", ""});
    bool complete = search.error_output.empty();
    std::istringstream ids(search.output);
    for (std::string id; complete && std::getline(ids, id);) {
      auto const name = run_program_for_test({xdotool, "getwindowname", id});
      if (name.status != 0) complete = false;
      if (name.output == title + "\n") found.push_back(id);
    }
    if (complete || attempt == 20) return found;
    std::this_thread::sleep_for(20ms);
  }
}

std::optional<std::string> Ravnbok_session::wait_for_window(std::string const& title,
                                                            std::chrono::milliseconds timeout)
{
  auto const deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto const found = visible_windows_titled(title); !found.empty()) return found.front();
    if (std::chrono::steady_clock::now() >= deadline || program_->wait(0ms)) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

std::string Ravnbok_session::visible_windows() const
{
  auto const search = run_program_for_test({xdotool, "search", "--onlyvisible", "--name", ""});
  std::string text = search.error_output;
  std::istringstream ids(search.output);
  for (std::string id; std::getline(ids, id);) {
    auto const name = run_program_for_test({xdotool, "getwindowname", id});
    text += id + " " + name.output + name.error_output;
  }
  return text;
}

bool Ravnbok_session::window_is_shown(std::string const& title) { return !visible_windows_titled(title).empty(); }

bool Ravnbok_session::menu_is_shown(std::chrono::milliseconds timeout)
{
  std::unique_ptr<Display, decltype(&XCloseDisplay)> const display(XOpenDisplay(display_name_.c_str()),
                                                                   &XCloseDisplay);
  if (!display) return false;
  // A window that goes while it is looked at is no menu shown.
  struct Errors_ignored {
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ~Errors_ignored() { XSetErrorHandler(previous); }
  } const errors_ignored;
  auto const deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    bool shown = false;
    if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes{};
        shown = XGetWindowAttributes(display.get(), children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.override_redirect;
      }
      XFree(children);
    }
    if (shown) return true;
    if (std::chrono::steady_clock::now() >= deadline || program_->wait(0ms)) return false;
    std::this_thread::sleep_for(50ms);
  }
}

void Ravnbok_session::press_keys(std::string const& window_id, std::vector<std::string> const& keys)
{
  auto const focus = run_program_for_test({xdotool, "windowfocus", "--sync", window_id});
  EXPECT_EQ(focus.status, 0) << "focus on window " << window_id;
  std::vector<std::string> argv{xdotool, "key", "--delay", "100"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  EXPECT_EQ(run_program_for_test(argv).status, 0);
}

void Ravnbok_session::press_keys_at_a_wait_box(std::string const& window_id, std::vector<std::string> const& keys)
{
  std::this_thread::sleep_for(700ms);
  press_keys(window_id, keys);
}

void Ravnbok_session::type_text(std::string const& window_id, std::string const& text)
{
  auto const focus = run_program_for_test({xdotool, "windowfocus", "--sync", window_id});
  EXPECT_EQ(focus.status, 0) << "focus on window " << window_id;
  EXPECT_EQ(run_program_for_test({xdotool, "type", "--delay", "50", text}, 60s).status, 0) << text;
}

void Ravnbok_session::close_window(std::string const& window_id)
{
  std::unique_ptr<Display, decltype(&XCloseDisplay)> const display(XOpenDisplay(display_name_.c_str()),
                                                                   &XCloseDisplay);
  ASSERT_NE(display, nullptr);
  XClientMessageEvent message{};
  message.type = ClientMessage;
  message.window = std::stoul(window_id);
  message.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  message.format = 32;
  message.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  message.data.l[1] = CurrentTime;
  auto* const event = reinterpret_cast<XEvent*>(&message);
  XSendEvent(display.get(), message.window, False, NoEventMask, event);
  XSync(display.get(), False);
}

bool Ravnbok_session::create_book(std::string const& main_window, std::string const& name,
                                  std::string const& first_day, std::string const& last_day)
{
  press_keys(main_window, {"ctrl+n"});
  auto const dialogue = wait_for_window("Opret nyt regnskab");
  EXPECT_TRUE(dialogue) << visible_windows();
  if (!dialogue) return false;
  type_text(*dialogue, name);
  press_keys(*dialogue, {"Tab"});
  type_text(*dialogue, first_day);
  press_keys(*dialogue, {"Tab"});
  type_text(*dialogue, last_day);
  screenshot("new-book");
  press_keys(*dialogue, {"Return"});
  return wait_for_window("Ravnbok - " + name + " - Kassekladde").has_value();
}

void Ravnbok_session::dismiss(std::string const& title)
{
  auto const window = wait_for_window(title);
  ASSERT_TRUE(window) << "no window \"" << title << "\"";
  press_keys(*window, {"Return"});
}

std::string Ravnbok_session::wait_until_ready()
{
  auto const main_window = wait_for_window("Ravnbok - Vælg regnskab");
  EXPECT_TRUE(main_window) << "no main window; log:\n" << log();
  if (!main_window) return {};
  // "--log" is worth a summary of the options, over the main window.
  dismiss("Ravnbok");
  // The core check runs beside the book list; the first action waits for it.
  auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (log().find("] POST: all tests passed![$]") == std::string::npos && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(log().find("] POST: all tests passed![$]"), std::string::npos) << "no core check; log:\n" << log();
  return *main_window;
}

void Ravnbok_session::screenshot(std::string const& name) const
{
  auto const* const info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto const file = screenshot_folder() /
                    (std::string(info ? info->test_suite_name() : "end-to-end") + "." +
                     (info ? info->name() : "") + "-" + name + ".png");
  std::filesystem::create_directories(file.parent_path());
  EXPECT_EQ(run_program_for_test({"/usr/bin/import", "-window", "root", file.string()}).status, 0) << file;
}

std::optional<int> Ravnbok_session::wait_for_exit(std::chrono::milliseconds timeout) { return program_->wait(timeout); }

}  // namespace test_support
