#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/tls_test_server.hpp"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// No change's record ("~….intent") or lock ("~….lock") in the user's folder.
void expect_no_record_or_lock_left(fs::path const& folder)
{
  ASSERT_TRUE(fs::is_directory(folder));
  for (auto const& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().filename().string().starts_with("~")) << "left behind: " << entry.path();
}

TEST(Start_up, AFreshHomeShowsTheBookSelectionAndLukEndsTheRun)
{
  Ravnbok_session session({.arguments = {"--trap", "--unknown-option"}});
  auto const main_window = session.wait_until_ready();
  ASSERT_FALSE(main_window.empty());
  EXPECT_TRUE(fs::is_regular_file(session.home() / ".ravnbok/index.csv"));
  // The core check, beside the book list, has ended without any action.

  // Each menu opened in turn, for a look at its entries and Ctrl shortcuts.
  session.press_keys(main_window, {"alt+f"});
  session.screenshot("menu-1-filer");
  for (auto const* menu : {"2-vis", "3-funktioner", "4-debitormodul", "5-indstillinger", "6-udskriv", "7-hjaelp"}) {
    session.press_keys(main_window, {"Right"});
    session.screenshot(std::string("menu-") + menu);
  }
  session.press_keys(main_window, {"Escape"});

  // Escape does not close the main window.
  session.press_keys(main_window, {"Escape"});
  EXPECT_TRUE(session.window_is_shown("Ravnbok - Vælg regnskab")) << session.visible_windows();

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const log = session.log();
  EXPECT_NE(log.find("] Ravnbok version 1.0.22, Linux[$]"), std::string::npos);
  EXPECT_NE(log.find("] POST: all tests passed![$]"), std::string::npos) << log;
  EXPECT_NE(log.find("] Fl::run() ended, retval 0[$]"), std::string::npos);
  EXPECT_NE(log.find("] returning from main, retval 0[$]"), std::string::npos);
}

// A close the moment the window shows waits for no self-test: the check has
// guarded nothing yet. The user's folder is let go as at every close.
TEST(Start_up, TheCloseBoxAtOnceEndsTheRunWithoutWaitingForTheSelfTest)
{
  // The self-test is held back until long after the close.
  test_support::Scoped_env const hold("RAVNBOK_SELF_TEST_HOLD_MS", "20000");
  Ravnbok_session session;
  auto const main_window = session.wait_for_window("Ravnbok - Vælg regnskab");
  ASSERT_TRUE(main_window) << session.log();
  session.dismiss("Ravnbok");
  session.close_window(*main_window);
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const log = session.log();
  EXPECT_NE(log.find("] closed before the self-test ended, returning from main, retval 0[$]"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("] POST: all tests passed![$]"), std::string::npos) << log;
  expect_no_record_or_lock_left(session.home() / ".ravnbok");
}

// Remote backup without a configuration met every user with a box at every
// start, which took the keys meant for the main window. Off, it says nothing
// at start or at close; a configured uploader still tells its problems.
TEST(Start_up, RemoteBackupSpeaksOnlyWhenConfigured)
{
  struct Case {
    bool configured;
    std::string log_line;
  };
  Case const cases[] = {
      {false, "remote backup is off: no uploader configuration[$]"},
      {true, "remote backup is not set up: no shared text in the uploader configuration[$]"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.configured ? "configured without the shared text" : "no configuration");
    Temp_dir home;
    auto const configuration = home / "uploader.cfg";
    write_file(configuration, "# no shared text yet\nwebsite_port=443\n");
    std::vector<std::string> arguments;
    if (c.configured) arguments = {"--uploader-config", configuration.string()};
    Ravnbok_session session({.arguments = arguments, .shared_home = home.path()});
    auto const main_window = session.wait_until_ready();
    ASSERT_FALSE(main_window.empty());
    // The messages' tick comes every 2 seconds.
    auto const box = session.wait_for_window("Problem ved fjernsikkerhedskopiering", c.configured ? 60s : 4s);
    EXPECT_EQ(box.has_value(), c.configured) << session.visible_windows();
    if (box) session.press_keys(*box, {"Return"});
    // Closing waits on no box either.
    session.press_keys(main_window, {"alt+f", "l"});
    EXPECT_EQ(session.wait_for_exit(), 0) << session.visible_windows();
    EXPECT_NE(session.log().find(c.log_line), std::string::npos) << session.log();
  }
}

// Whether the process catches SIGTERM, from its status in /proc.
bool catches_sigterm(pid_t pid)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
  return false;
}

// A hang-up and a SIGTERM in the first moments of a first start, before the
// main window exists: they are kept, and the start ends in the close once
// the program can close, its first writes whole. The program once caught
// them only once the main window was built, and a hang-up then ended it by
// default in the middle of writing the user's folder. Here its first write,
// the log's opening, waits for a reader while the signals come.
TEST(Start_up, ASignalBeforeTheMainWindowIsKeptForTheClose)
{
  Temp_dir home;
  auto const log_pipe = home / "start.log";
  ASSERT_EQ(::mkfifo(log_pipe.c_str(), 0600), 0);
  // The last "--log" holds.
  Ravnbok_session session({.arguments = {"--log", log_pipe.string()}, .shared_home = home.path()});
  auto const pid = session.program().pid();
  for (int i = 0; i < 400 && !catches_sigterm(pid); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(catches_sigterm(pid)) << "no signal caught before the first write";
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  std::this_thread::sleep_for(2ms);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);

  int const reader = ::open(log_pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string log;
  std::optional<int> status;
  for (int i = 0; i < 1200 && !status; ++i) {
    status = session.wait_for_exit(50ms);
    char bytes[4096];
    for (ssize_t got; (got = ::read(reader, bytes, sizeof bytes)) > 0;)
      log.append(bytes, static_cast<std::size_t>(got));
  }
  ::close(reader);
  EXPECT_EQ(status, 0) << session.program().error_output();
  EXPECT_NE(log.find("] termination signal: the window is closed[$]"), std::string::npos) << log;
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(home / ".ravnbok/index.csv", false));
  expect_no_record_or_lock_left(home / ".ravnbok");
}

// A folder named like the note of a backup stopped in a process now gone
// kept every start out: "Ravnbok kan ikke starte: basic_filebuf::underflow
// error reading the file: Is a directory". It is left where it is, and the
// start goes on to the book selection, which a SIGTERM closes. So is a file
// named "~ravnbok-sikkerhedskopi.note", whose reading ran past the name.
TEST(Start_up, AFolderNamedLikeAStoppedBackupsNoteKeepsNoStartOut)
{
  Temp_dir home;
  pid_t const gone = test_support::a_process_that_has_ended();
  // A user folder with its index, which every start sweeps.
  fs::create_directory(home / ".ravnbok");
  quorix::Ravnbok_user_files(home / ".ravnbok", u8"Ravnbok", u8"Ravnbok");
  auto const note = home / ".ravnbok" / ("~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-1.note");
  fs::create_directory(note);
  auto const bare = home / ".ravnbok" / "~ravnbok-sikkerhedskopi.note";
  write_file(bare, "");
  Ravnbok_session session({.arguments = {}, .shared_home = home.path()});
  auto const main_window = session.wait_until_ready();
  ASSERT_FALSE(main_window.empty()) << session.visible_windows() << session.log();
  EXPECT_TRUE(session.window_is_shown("Ravnbok - Vælg regnskab")) << session.visible_windows();
  ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  EXPECT_TRUE(fs::is_directory(note));
  EXPECT_TRUE(fs::is_regular_file(bare));
  auto const log = session.log();
  EXPECT_NE(log.find("left \"" + note.string() + "\""), std::string::npos) << log;
  EXPECT_EQ(log.find("Ravnbok kan ikke starte"), std::string::npos) << log;
}

// A change's record of the index that was a pipe, or a link to /dev/zero,
// held the start for good: no window, and a SIGTERM not acted on (the
// link's reading ended in an error box after 15 seconds and much memory);
// the index itself as a pipe held it the same way. Each is refused at once,
// a record as a damaged one, told in the start's box, and one SIGTERM ends
// the program.
TEST(Start_up, ARecordOfTheIndexOrTheIndexThatIsNoFileIsRefusedAtOnceAndASignalEndsTheStart)
{
  struct Case {
    char const* shot;
    char const* name;
    std::function<void(fs::path const&)> make;
    // What the start's refusal says, the folder given.
    std::function<std::string(fs::path const&)> error;
  };
  auto const damaged_record = [](std::string const& why) {
    return [why](fs::path const& folder) {
      return "En afbrudt ændring i folderen \"" + folder.string() + "\" kan ikke gøres om: \"" +
             (folder / "~index.csv.intent").string() + "\" er beskadiget (" + why + ")";
    };
  };
  auto const pipe = [](fs::path const& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); };
  Case const cases[] = {
      {"record-pipe", "~index.csv.intent", pipe, damaged_record("ikke en almindelig fil")},
      {"record-link", "~index.csv.intent", [](fs::path const& record) { fs::create_symlink("/dev/zero", record); },
       damaged_record("en genvej (et symbolsk link), ikke en fil")},
      {"index-pipe", "index.csv", pipe,
       [](fs::path const& folder) {
         return "Filen \"" + (folder / "index.csv").string() + "\" er ikke en almindelig fil";
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.shot);
    Temp_dir home;
    auto const user_folder = home / ".ravnbok";
    fs::create_directory(user_folder);
    quorix::Ravnbok_user_files(user_folder, u8"Ravnbok", u8"Ravnbok");
    auto const file = user_folder / c.name;
    fs::remove(file);
    c.make(file);
    Ravnbok_session session({.arguments = {}, .shared_home = home.path()});
    auto const notice = session.wait_for_window("Ravnbok", 10s);
    ASSERT_TRUE(notice) << session.visible_windows() << session.log();
    session.screenshot(c.shot);
    ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
    // The start was refused: the status says so, as after "Luk".
    EXPECT_EQ(session.wait_for_exit(10s), 1) << "still running 10 s after the signal";
    auto const log = session.log();
    EXPECT_NE(log.find("ravnbok main exception: " + c.error(user_folder) + "[$]"), std::string::npos) << log;
    EXPECT_NE(log.find("User notice: Ravnbok kan ikke starte:"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
  }
}

std::string mapped_files(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program links no OpenSSL: a start maps none, and the backup's first
// connection loads the system's library and completes a verified exchange
// with it.
TEST(Start_up, OpensslIsLoadedOnlyByTheFirstBackupConnection)
{
  std::string const body = "target=127.0.0.1\nport=1\n";
  Tls_test_server server(test_pki().localhost,
                         http_reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body));
  for (bool const configured : {false, true}) {
    SCOPED_TRACE(configured ? "backup configured" : "no backup");
    Temp_dir home;
    auto const configuration = home / "uploader.cfg";
    std::string const settings = "shared_text=fælles\nwebsite_ip_target=127.0.0.1\nwebsite_name=localhost\n";
    write_file(configuration, settings + "website_port=" + server.port() + "\nca_file=" +
                                  test_pki().ca.certificate().string() + "\n");
    std::vector<std::string> arguments;
    if (configured) arguments = {"--uploader-config", configuration.string()};
    Ravnbok_session session({.arguments = arguments, .shared_home = home.path()});
    auto const main_window = session.wait_until_ready();
    ASSERT_FALSE(main_window.empty());
    std::string const obtained = "server address obtained from 127.0.0.1; target: 127.0.0.1, port 1";
    if (configured)
      for (int i = 0; i < 1200 && session.log().find(obtained) == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(session.log().find(obtained) != std::string::npos, configured) << session.log() << server.errors();
    EXPECT_EQ(mapped_files(session.program().pid()).find("/libssl.so") != std::string::npos, configured);
    session.press_keys(main_window, {"alt+f", "l"});
    EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  }
  EXPECT_EQ(server.accepted(), 1);
  EXPECT_NE(server.received().find("GET /backup.cfg HTTP/1.1\r\n"), std::string::npos) << server.received();
}

TEST(Start_up, VersionAndHelpNeedNoDisplayAndEndWithStatus1)
{
  Temp_dir home;
  Scoped_env const no_display("DISPLAY", std::nullopt);
  Scoped_env const own_home("HOME", home.path().string());
  std::string const version =
      "Ravnbok version 1.0.22, Linux\nCopyright © 2010-2024 Ravnbok. Alle rettigheder forbeholdes.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  Case const cases[] = {
      {{"--version"}, version},
      {{"--large", "--help", "--version"}, version + "\nusage: ravnbok {--large} {--log <logfile>} {--debug|--trace}\n"},
  };
  for (auto const& c : cases) {
    std::vector<std::string> argv{RAVNBOK_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto const result = run_program_for_test(argv, 60s);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, c.output);
  }
  EXPECT_FALSE(fs::exists(home / ".ravnbok")) << "nothing is written to the user folder";
}

// A fault of the program's own at start ends it through the internal-error
// window.
TEST(Start_up, AFaultOfTheProgramAtStartShowsTheInternalErrorAndEndsWithStatus1)
{
  Ravnbok_session session({.arguments = {"--throw"}});
  auto const error_window = session.wait_for_window("Ups... Intern fejl! - Ravnbok lukkes");
  ASSERT_TRUE(error_window) << session.program().error_output();
  session.screenshot("throw");
  EXPECT_FALSE(session.window_is_shown("Ravnbok - Vælg regnskab"));
  session.press_keys(*error_window, {"Return"});
  EXPECT_EQ(session.wait_for_exit(), 1);
  EXPECT_NE(session.log().find("ravnbok main exception: du bad selv om det![$]"), std::string::npos) << session.log();
}

// The window's width times its height as the X server has them: a larger
// text may wrap otherwise, so the box grows in one way or both.
long window_area(std::string const& window_id)
{
  auto const geometry = run_program_for_test({"/usr/bin/xdotool", "getwindowgeometry", window_id}).output;
  auto const at = geometry.find("Geometry: ");
  if (at == std::string::npos) return 0;
  auto const by = geometry.find('x', at);
  if (by == std::string::npos) return 0;
  return std::stol(geometry.substr(at + 10)) * std::stol(geometry.substr(by + 1));
}

// A start that the user's setting or the disk kept from running (no HOME, a
// configuration file not there, a damaged index of the books) was told as
// "Ups... Intern fejl!", with an apology for a fault in the program and a
// plea to write to support. It is told plainly, and still ends with status 1.
// The box kept the normal size under "--very_large", where the user folder
// holding the stored size could not be read; a HOME that names a plain file
// was told in the library's English.
TEST(Start_up, AStartKeptFromRunningByTheUserOrTheDiskIsToldPlainlyNotAsAnInternalError)
{
  Temp_dir damaged;
  auto const index = damaged.path() / ".ravnbok" / "index.csv";
  fs::create_directory(damaged.path() / ".ravnbok");
  quorix::Ravnbok_user_files(damaged.path() / ".ravnbok", u8"Ravnbok", u8"Ravnbok");
  ASSERT_TRUE(fs::is_regular_file(index));
  std::ofstream(index, std::ios::app) << "\"9\";\"Tilføjet udefra\"\n";
  auto const home_file = damaged.path() / "f";
  std::ofstream(home_file) << "x\n";
  struct Case {
    std::string name;
    Ravnbok_session::Options options;
    std::string error;
  };
  Case const cases[] = {
      {"no-home", {.arguments = {}, .home = false},
       "Environment variabel 'HOME' er ikke defineret - skal pege på brugers hjemmebibliotek"},
      {"no-configuration", {.arguments = {"--uploader-config", "/findes/ikke.cfg"}},
       "Kunne ikke åbne filen \"/findes/ikke.cfg\""},
      {"damaged-index", {.arguments = {}, .shared_home = damaged.path()},
       "Konsistenscheck fejlede for filen \"" + index.string() + "\""},
      {"home-a-file", {.arguments = {}, .shared_home = home_file},
       "Ravnbok kunne ikke oprette mappe til regnskabsfiler\nMappenavn: \"" + (home_file / ".ravnbok").string() +
           "\"\nFejlbeskrivelse: \"" + home_file.string() + "\" er en fil, ikke en mappe"},
  };
  for (auto const& c : cases) {
    long normal_area = 0;
    for (std::string const size : {"", "--very_large"}) {
      SCOPED_TRACE(c.error + " " + size);
      auto options = c.options;
      if (!size.empty()) options.arguments.push_back(size);
      Ravnbok_session session(options);
      auto const notice = session.wait_for_window("Ravnbok");
      ASSERT_TRUE(notice) << session.program().error_output();
      session.screenshot(c.name + (size.empty() ? "" : "-very-large"));
      EXPECT_FALSE(session.window_is_shown("Ups... Intern fejl! - Ravnbok lukkes"));
      EXPECT_FALSE(session.window_is_shown("Ravnbok - Vælg regnskab"));
      // Zoom 1.4 makes the text's area about twice as large.
      long const area = window_area(*notice);
      if (size.empty())
        normal_area = area;
      else
        EXPECT_GT(area * 10, normal_area * 15) << "the box did not grow with the text";
      session.press_keys(*notice, {"Return"});
      EXPECT_EQ(session.wait_for_exit(), 1);
      auto const log = session.log();
      EXPECT_NE(log.find("ravnbok main exception: " + c.error + "[$]"), std::string::npos) << log;
      EXPECT_NE(log.find("User notice: Ravnbok kan ikke starte:"), std::string::npos) << log;
      EXPECT_EQ(log.find("Internal error"), std::string::npos) << log;
    }
  }
  EXPECT_TRUE(fs::is_regular_file(home_file));
}

}  // namespace
