#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorix/sentinel.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/backup_session.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// A period around today, so that today's vouchers are neither late nor on
// its first or last day.
using end_to_end::Period;
using end_to_end::start_with_a_new_book;
using end_to_end::type_a_sale_and_the_next_text;

std::string const book_name = "Ravn ApS";
std::string const daybook_title = "Ravnbok - Ravn ApS - Kassekladde";

// The folder of the one book in the home folder.
fs::path the_book_folder(fs::path const& home)
{
  for (auto const& entry : fs::directory_iterator(home / ".ravnbok"))
    if (fs::exists(entry.path() / "stamdata.csv")) return entry.path();
  ADD_FAILURE() << "no book in " << home;
  return {};
}

// The data rows of a book file as Python's csv module reads them, field by
// field.
std::vector<std::vector<std::string>> records_of(fs::path const& file)
{
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(file, false)) << file;
  auto const read = run_program_for_test(
      {"/usr/bin/python3", "-c",
       "import csv, sys\n"
       "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
       "    for row in list(csv.reader(f, delimiter=';'))[1:]:\n"
       "        print('\\t'.join(row))\n",
       file.string()});
  EXPECT_EQ(read.status, 0) << read.error_output;
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(read.output);
  for (std::string line; std::getline(lines, line);) {
    auto& fields = records.emplace_back();
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (line.ends_with('\t')) fields.emplace_back();
  }
  return records;
}

// The same, the fields of each row joined by "|".
std::vector<std::string> rows_of(fs::path const& file)
{
  std::vector<std::string> rows;
  for (auto const& fields : records_of(file)) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + fields[i];
    rows.push_back(row);
  }
  return rows;
}

// The row typed cell by cell from its voucher cell, Tab after each; an
// empty text keeps what the cell holds.
void type_row(Ravnbok_session& session, std::string const& window, std::vector<std::string> const& cells)
{
  for (auto const& text : cells) {
    if (!text.empty()) session.type_text(window, text);
    session.press_keys(window, {"Tab"});
  }
}

// The first of the windows with these titles to come up.
std::optional<std::string> first_of(Ravnbok_session& session, std::vector<std::string> const& titles)
{
  for (int i = 0; i < 600; ++i) {
    for (auto const& title : titles)
      if (session.window_is_shown(title)) return title;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// Opens the one book from the list of a program just started.
void open_the_book(Ravnbok_session& session, std::string const& main_window)
{
  session.press_keys(main_window, {"Return"});
  if (first_of(session, {"Sikkerhedskopiering anbefales", daybook_title}) == "Sikkerhedskopiering anbefales")
    session.dismiss("Sikkerhedskopiering anbefales");
  ASSERT_TRUE(session.wait_for_window(daybook_title)) << session.visible_windows();
}

// What the clipboard offers other programs, as xclip lists it.
std::string clipboard_targets()
{
  return run_program_for_test({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).output;
}

// The text on the clipboard or the primary selection, copied by xclip,
// which serves it in the background: a paste of it comes from another
// program.
void copy_in_another_program(Ravnbok_session& session, std::string const& text,
                             std::string const& selection = "clipboard")
{
  write_file(session.home() / "kopi.txt", text);
  int status = 0;
  run_command("xclip -selection " + selection + " -i '" + (session.home() / "kopi.txt").string() +
                  "' >/dev/null 2>&1",
              &status);
  ASSERT_EQ(status, 0);
  // xclip serves the text from a child of its own, once that has taken the
  // selection.
  for (int i = 0; i < 200; ++i) {
    if (run_program_for_test({"/usr/bin/xclip", "-o", "-selection", selection, "-t", "TARGETS"}).status == 0) break;
    std::this_thread::sleep_for(50ms);
  }
}

// A note of Danish lines with a sign, at least `bytes` long.
std::string long_note(std::size_t bytes)
{
  std::string note;
  for (int i = 0; note.size() < bytes; ++i)
    note += "Notat, linje " + std::to_string(i) + ": kaffe og æbler til mødet på Ærø, 12,50 €\n";
  return note;
}

std::string const voucher_files_title = "Ravnbok - Ravn ApS - Bilagsfiler hørende til kassekladden";

struct Note_windows {
  std::string files;
  std::string editor;
};

// The note editor, opened from the daybook through its voucher files.
std::optional<Note_windows> open_note_editor(Ravnbok_session& session, std::string const& main_window)
{
  session.press_keys(main_window, {"F4"});
  auto const files = session.wait_for_window(voucher_files_title);
  if (!files) return std::nullopt;
  session.press_keys(*files, {"F8"});
  auto const editor = session.wait_for_window("Opret notat");
  if (!editor) return std::nullopt;
  return Note_windows{*files, *editor};
}

}  // namespace

// Rows typed and the program closed through its close box: they are there
// at the next start. A file of post-close entries imported from the menu
// shows its rows in the daybook, and the book stays open.
TEST(Daybook_end_to_end, TypedRowsSurviveTheCloseAndImportedEntriesShowInTheDaybook)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  type_row(session, main_window, {"", period.today.iso(), "Kontantsalg", "1100", "", "", "1.000", "b"});
  session.screenshot("typed");
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const folder = the_book_folder(session.home());
  auto const typed = "1|" + period.today.iso() + "|Kontantsalg|1100|S||1.000,00|5310";
  ASSERT_EQ(rows_of(folder / "kassekladde.csv").front(), typed);

  auto const file = session.home() / "efterposteringer.csv";
  std::vector<quorix::Daybook_entry> const carried{
      {u8"1", quorix::string_to_u8string(period.today.iso()), u8"Primo bank", u8"5310", u8"", u8"5.000,00", u8"", u8""},
      {u8"1", quorix::string_to_u8string(period.today.iso()), u8"Primo resultat", u8"6120", u8"", u8"", u8"5.000,00",
       u8""}};
  std::ofstream(file) << carried;
  // The chooser opens in the folder last used for such files: the name then
  // completes the path it shows.
  quorix::Ravnbok_user_files(session.home() / ".ravnbok", u8"Ravnbok", u8"Ravnbok")
      .set_latest_post_close_entries_save_directory(session.home());

  Ravnbok_session again({.arguments = {}, .home = true, .shared_home = session.home()});
  auto const window = again.wait_until_ready();
  open_the_book(again, window);
  again.screenshot("reopened");
  again.press_keys(window, {"alt+u", "i"});
  auto const question = again.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << again.visible_windows();
  again.press_keys(*question, {"alt+t"});
  auto const chooser = again.wait_for_window("Vælg fil med kladdeposter, der skal indlæses");
  ASSERT_TRUE(chooser) << again.visible_windows();
  again.type_text(*chooser, "efterposteringer.csv");
  again.press_keys(*chooser, {"Return"});
  for (int i = 0; i < 200 && again.window_is_shown("Vælg fil med kladdeposter, der skal indlæses"); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(again.wait_for_window(daybook_title)) << again.visible_windows();
  again.screenshot("imported");
  EXPECT_FALSE(again.window_is_shown("Ravnbok")) << "no alert after the import";
  EXPECT_FALSE(again.window_is_shown("Ravnbok - Vælg regnskab")) << "the book stays open";

  again.close_window(window);
  ASSERT_EQ(again.wait_for_exit(), 0) << again.program().error_output();
  // The row Tab opened after the typed one keeps its proposed number and
  // date; the imported lines follow.
  EXPECT_EQ(rows_of(folder / "kassekladde.csv"),
            (std::vector<std::string>{typed, "2|" + period.today.iso() + "||||||",
                                      "1|" + period.today.iso() + "|Primo bank|5310||5.000,00||",
                                      "1|" + period.today.iso() + "|Primo resultat|6120|||5.000,00|"}));
}

// The cash sale typed before the run was ended is stored, and no lock is left.
void expect_the_sale_stored_and_no_lock(fs::path const& home, Period const& period)
{
  EXPECT_EQ(rows_of(the_book_folder(home) / "kassekladde.csv").front(),
            "1|" + period.today.iso() + "|Kontantsalg|1100|S||1.000,00|5310");
  EXPECT_EQ(end_to_end::lock_files(home), std::vector<std::string>{});
}

// The signals, each after the one before by this long.
struct Signals {
  std::vector<int> sent;
  std::chrono::milliseconds gap = 0ms;
};

void send_signals(pid_t pid, Signals const& signals)
{
  for (std::size_t i = 0; i < signals.sent.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(signals.gap);
    ASSERT_EQ(::kill(pid, signals.sent[i]), 0);
  }
}

std::string trace_of(Signals const& signals)
{
  std::string text;
  for (int const signal : signals.sent) text += std::string(strsignal(signal)) + " ";
  return text + std::to_string(signals.gap.count()) + " ms apart";
}

// Ctrl+C in the terminal, a SIGTERM or the terminal's hang-up ends the run
// as the close box does, also with a dialogue open: the typed row is
// stored, the book's lock goes and the status is 0. A hang-up comes twice
// (from the terminal and from its shell), and the end of a session sends a
// SIGTERM right after it or after Ctrl+C: none cuts the close short, where
// that SIGTERM once ended the program in the middle of storing the rows,
// and after Ctrl+C was taken for a user who will not wait. Under
// scripts/run without a display the run once ended in "X I/O error" and
// status 1, and the typing was lost.
TEST(Daybook_end_to_end, ATerminationSignalClosesAsTheCloseBoxDoes)
{
  Period const period;
  Signals const cases[] = {
      {{SIGINT}}, {{SIGTERM}}, {{SIGHUP, SIGHUP}}, {{SIGHUP, SIGTERM}, 2ms}, {{SIGINT, SIGTERM}, 2ms}};
  for (auto const& signals : cases) {
    SCOPED_TRACE(trace_of(signals));
    Ravnbok_session session;
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    type_row(session, main_window, {"", period.today.iso(), "Kontantsalg", "1100", "", "", "1.000", "b"});
    // The voucher files' dialogue holds the keyboard in a loop of its own.
    session.press_keys(main_window, {"F4"});
    ASSERT_TRUE(session.wait_for_window(voucher_files_title)) << session.visible_windows();
    send_signals(session.program().pid(), signals);
    ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
    expect_the_sale_stored_and_no_lock(session.home(), period);
  }
}

void expect_both_stored_and_no_lock(fs::path const& home, Period const& period)
{
  end_to_end::expect_the_sale_and_the_next_text_stored(the_book_folder(home), period);
  EXPECT_EQ(end_to_end::lock_files(home), std::vector<std::string>{});
}

// A menu, the grid's right-click menu included, holds the keyboard and the
// pointer in a loop of its own. A close asked for meanwhile, by a signal or
// by the window manager (its close box, or a session's end), closes the
// menu and goes on at once, as the close box does. It once waited for
// someone to close the menu, and the X server that ended a second after a
// hang-up took the rows with it ("X I/O error", status 1, the lock left);
// the window manager's close was lost.
TEST(Daybook_end_to_end, ACloseAskedForWhileAMenuIsOpenClosesTheMenuAndGoesOn)
{
  struct Case {
    std::string trace;
    bool popup;  // the grid's right-click menu, else "Filer"
    int signal;  // 0: the window manager's close
    bool display_ends_after = false;
  };
  Case const cases[] = {
      {"Filer, hang-up, the X server gone a second later", false, SIGHUP, true},
      {"Filer, SIGTERM", false, SIGTERM},
      {"Filer, the window manager's close", false, 0},
      {"the grid's menu, the window manager's close", true, 0},
      {"the grid's menu, Ctrl+C", true, SIGINT},
  };
  Period const period;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    Ravnbok_session session;
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    type_a_sale_and_the_next_text(session, main_window, period);
    if (c.popup) {
      EXPECT_EQ(run_program_for_test({"/usr/bin/xdotool", "mousemove", "--window", main_window, "600", "69", "click",
                                      "3"})
                    .status,
                0);
    } else {
      session.press_keys(main_window, {"alt+f"});
    }
    ASSERT_TRUE(session.menu_is_shown()) << session.visible_windows();
    session.screenshot(c.popup ? "popup" : "menu");
    if (c.signal != 0) {
      ASSERT_EQ(::kill(session.program().pid(), c.signal), 0);
    } else {
      session.close_window(main_window);
    }
    if (c.display_ends_after) {
      std::this_thread::sleep_for(1s);
      session.end_display();
    }
    ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output() << session.log();
    expect_both_stored_and_no_lock(session.home(), period);
  }
}

// The X server that ends under the program (the end of a session or of an
// ssh -X connection) leaves the typed rows stored and the book let go, and
// the log says so; after a hang-up the status is the close's 0, else 1. It
// once ended with "X I/O error" and status 1, the rows lost and the lock
// left.
TEST(Daybook_end_to_end, TheDisplayLostUnderTheProgramLeavesTheTypedRowsStored)
{
  struct Case {
    std::string trace;
    bool hang_up;
    int status;
  };
  Case const cases[] = {{"the X server gone", false, 1}, {"a hang-up and the X server gone with it", true, 0}};
  Period const period;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    Ravnbok_session session;
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    type_a_sale_and_the_next_text(session, main_window, period);
    if (c.hang_up) {
      ASSERT_EQ(::kill(session.program().pid(), SIGHUP), 0);
    }
    ASSERT_TRUE(session.end_display());
    ASSERT_EQ(session.wait_for_exit(), c.status) << session.program().error_output() << session.log();
    expect_both_stored_and_no_lock(session.home(), period);
    auto const log = session.log();
    if (!c.hang_up) {
      EXPECT_NE(log.find("] the display is lost: "), std::string::npos) << log;
    }
  }
}

// The X server that ends while the print of a posting is offered, or while
// its print dialogue is up, leaves the posting in the journal and the
// daybook empty, and the book opens again without a row to post. The rows
// once went back into the daybook, where a second F10 posted them twice.
TEST(Daybook_end_to_end, TheDisplayLostAfterAPostingLeavesTheDaybookEmpty)
{
  struct Case {
    std::string trace;
    bool print;
  };
  Case const cases[] = {{"the print offer", false}, {"the print dialogue", true}};
  Period const period;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    Ravnbok_session session;
    auto const main_window = start_with_a_new_book(session, book_name, period);
    ASSERT_FALSE(main_window.empty());
    auto const folder = the_book_folder(session.home());
    auto const journal_before = rows_of(folder / "posteringer.csv");
    type_row(session, main_window, {"", period.today.iso(), "Kontantsalg", "1100", "", "", "1.000", "b"});
    session.press_keys(main_window, {"F10"});
    // No voucher file is attached: the posting warns first.
    auto const warned = session.wait_for_window("Ravnbok fandt mulige fejltagelser i kassekladden");
    ASSERT_TRUE(warned) << session.visible_windows();
    session.press_keys(*warned, {"alt+j"});
    auto const question = session.wait_for_window("Ravnbok");
    ASSERT_TRUE(question) << session.visible_windows();
    if (c.print) {
      session.press_keys(*question, {"Return"});
      ASSERT_TRUE(session.wait_for_window("Ravnbok - udskrift")) << session.visible_windows();
    }
    session.screenshot(c.print ? "print-dialogue" : "print-offer");
    ASSERT_TRUE(session.end_display());
    ASSERT_EQ(session.wait_for_exit(), 1) << session.program().error_output() << session.log();
    EXPECT_NE(session.log().find("] the display is lost: "), std::string::npos) << session.log();
    EXPECT_EQ(rows_of(folder / "posteringer.csv").size(), journal_before.size() + 3);
    EXPECT_EQ(rows_of(folder / "kassekladde.csv"), std::vector<std::string>{});
    EXPECT_EQ(end_to_end::lock_files(session.home()), std::vector<std::string>{});

    Ravnbok_session again({.arguments = {}, .home = true, .shared_home = session.home()});
    auto const window = again.wait_until_ready();
    open_the_book(again, window);
    again.screenshot("reopened");
    // F10 on the daybook as it opened: without a row there is nothing to post.
    again.press_keys(window, {"F10"});
    auto const answer = first_of(again, {"Kassekladden kunne ikke bogføres", "Ravnbok",
                                         "Ravnbok fandt mulige fejltagelser i kassekladden"});
    ASSERT_EQ(answer, "Kassekladden kunne ikke bogføres") << again.visible_windows();
    again.screenshot("nothing-to-post");
    again.dismiss("Kassekladden kunne ikke bogføres");
    again.close_window(window);
    ASSERT_EQ(again.wait_for_exit(), 0) << again.program().error_output();
    EXPECT_EQ(rows_of(folder / "kassekladde.csv"), std::vector<std::string>{});
    EXPECT_EQ(rows_of(folder / "posteringer.csv").size(), journal_before.size() + 3);
  }
}

// A copy of the tree whose setup and build do nothing, so that its
// scripts/run starts the program built for the tests. One at a time on the
// machine: xvfb-run -a takes the first display number without a lock file
// in /tmp, and two started together take the same, the program of one then
// reaching the other's server without its key ("Can't open display: :99").
class Run_script_tree {
public:
  Run_script_tree() : script_(made_in(tree_.path())), path_("PATH", (tree_ / "bin").string() + ":" + std::getenv("PATH"))
  {
  }
  fs::path const& script() const { return script_; }

private:
  quorix::Sentinel const one_at_a_time_{"/tmp/ravnbok-tests-xvfb-run", 1800};
  static fs::path made_in(fs::path const& tree)
  {
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "build" / "release");
    auto script = tree / "scripts" / "run";
    fs::copy_file(RAVNBOK_RUN_SCRIPT, script);
    for (auto const& stub : {tree / "scripts" / "setup", tree / "bin" / "cmake"}) {
      write_file(stub, "#!/bin/sh\n");
      fs::permissions(stub, fs::perms::owner_all);
    }
    fs::create_symlink(RAVNBOK_PROGRAM, tree / "build" / "release" / "ravnbok");
    return script;
  }

  Temp_dir tree_;
  fs::path script_;
  Scoped_env path_;
};

// Without a display scripts/run starts the program on a virtual display in
// a session of its own, which the hang-up of a closed terminal does not
// reach: the script passes it on, so the program closes as the close box
// does, and xvfb-run and its X server go after it; the script ends with the
// program's status. A hang-up may come twice, and Ctrl+C that seems to do
// nothing is followed by closing the terminal: neither cuts the close
// short, where the script once passed the hang-up after Ctrl+C on as a
// second SIGTERM, which ended the program in the middle of its close, and
// ended with the status of its interrupted wait. Nor does the SIGTERM that
// the end of a session sends every process after Ctrl+C: the program gets
// it twice, from the system and passed on by the script, where it once took
// the two, or Ctrl+C and either, for a user who will not wait.
TEST(Daybook_end_to_end, ASignalToTheRunScriptWithoutADisplayClosesAndLeavesNothingRunning)
{
  Period const period;
  Run_script_tree const tree;
  // The script traps Ctrl+C only when it does not start with it ignored, as
  // it does not from a terminal.
  std::signal(SIGINT, SIG_DFL);

  struct Case {
    Signals to_the_script;
    bool session_ends_after = false;
  };
  Case const cases[] = {{{{SIGHUP, SIGHUP}}}, {{{SIGINT, SIGHUP}, 10ms}}, {{{SIGINT}}, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(trace_of(c.to_the_script) + (c.session_ends_after ? ", then the session's end" : ""));
    Ravnbok_session first;
    auto const first_window = start_with_a_new_book(first, book_name, period);
    ASSERT_FALSE(first_window.empty());
    first.close_window(first_window);
    ASSERT_EQ(first.wait_for_exit(), 0) << first.program().error_output();

    Ravnbok_session session(
        {.arguments = {}, .home = true, .shared_home = first.home(), .launcher = {tree.script().string()}});
    auto const main_window = session.wait_until_ready();
    ASSERT_FALSE(main_window.empty()) << session.program().error_output();
    open_the_book(session, main_window);
    type_row(session, main_window, {"", period.today.iso(), "Kontantsalg", "1100", "", "", "1.000", "b"});
    auto const launched = session.launched_session();
    auto const program = launched_program(session.program().pid());
    ASSERT_TRUE(program);
    send_signals(session.program().pid(), c.to_the_script);
    if (c.session_ends_after) {
      std::this_thread::sleep_for(10ms);
      // The session's end reaches what still runs: a quick close may be over.
      for (pid_t const pid : {program->pid, session.program().pid()})
        if (::kill(pid, SIGTERM) != 0) {
          EXPECT_EQ(errno, ESRCH);
        }
    }
    ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
    // xvfb-run ends its X server without waiting for it.
    for (int i = 0; i < 200 && !processes_in_session(launched).empty(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(processes_in_session(launched), std::vector<std::string>{});
    expect_the_sale_stored_and_no_lock(first.home(), period);
  }
}

// Whether the process has a child of this name.
bool has_child_named(pid_t parent, std::string const& name)
{
  auto const task = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  std::istringstream children(read_file(task));
  for (pid_t child = 0; children >> child;) {
    std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
    std::string found;
    if (std::getline(comm, found) && found == name) return true;
  }
  return false;
}

// Ctrl+C in the first moments of scripts/run, while it prints its notice,
// is kept until the program can close, which then closes as its close box
// does. The script once set its traps only after the notice, and such a
// Ctrl+C was lost (the program ran on until a second one) or ended the
// script. Here the notice cannot be written, standard error being full,
// when Ctrl+C reaches the script's process group, as from the terminal.
TEST(Daybook_end_to_end, CtrlCWhileTheRunScriptPrintsItsNoticeClosesTheProgram)
{
  Run_script_tree const tree;
  Temp_dir home;
  Scoped_env const no_display("DISPLAY", std::nullopt);
  Scoped_env const own_home("HOME", home.path().string());
  Scoped_env const leaks("LSAN_OPTIONS", "suppressions=" RAVNBOK_LSAN_SUPPRESSIONS ":print_suppressions=0");
  auto const log_file = home / "ravnbok.log";

  int error_output[2];
  ASSERT_EQ(::pipe2(error_output, O_CLOEXEC), 0);
  ::fcntl(error_output[1], F_SETFL, O_NONBLOCK);
  char const filler[4096] = {};
  while (::write(error_output[1], filler, sizeof filler) > 0) {
  }
  ::fcntl(error_output[1], F_SETFL, 0);
  ::fcntl(error_output[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, error_output[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, as a terminal's job has, and Ctrl+C not
  // ignored.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &interrupt);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  std::string script = tree.script().string();
  std::string log_option = "--log";
  std::string log_path = log_file.string();
  char* argv[] = {script.data(), log_option.data(), log_path.data(), nullptr};
  pid_t script_pid = 0;
  int const spawned = ::posix_spawn(&script_pid, argv[0], &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(error_output[1]);
  ASSERT_EQ(spawned, 0);

  for (int i = 0; i < 1200 && !has_child_named(script_pid, "cat"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(has_child_named(script_pid, "cat")) << "the notice is not being printed";
  ASSERT_EQ(::kill(-script_pid, SIGINT), 0);

  std::optional<Launched_program> program;
  int status = 0;
  bool ended = false;
  std::string errors;
  for (int i = 0; i < 6000 && !ended; ++i) {
    char bytes[4096];
    for (ssize_t got; (got = ::read(error_output[0], bytes, sizeof bytes)) > 0;)
      errors.append(bytes, static_cast<std::size_t>(got));
    if (errors.find_first_not_of('\0') == std::string::npos) errors.clear();
    if (!program) program = launched_program(script_pid);
    ended = ::waitpid(script_pid, &status, WNOHANG) == script_pid;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  ::close(error_output[0]);
  if (!ended) {
    ::kill(-script_pid, SIGKILL);
    ::waitpid(script_pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the script still runs";
  auto const said = errors.substr(std::min(errors.find_first_not_of('\0'), errors.size()));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
  ASSERT_TRUE(program) << "the program was not started";
  auto const log = read_file(log_file);
  EXPECT_NE(log.find("] termination signal: the window is closed[$]"), std::string::npos) << log;
  EXPECT_NE(log.find("] returning from main, retval 0[$]"), std::string::npos) << log;
  for (int i = 0; i < 200 && !processes_in_session(program->session).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(processes_in_session(program->session), std::vector<std::string>{});
}

// A sale with VAT and its bank line, simulated with F8 and posted with F10:
// the journal holds the postings under one audit stamp, the daybook is
// empty, the posted lines are the typed rows, and the book opens again.
TEST(Daybook_end_to_end, ASaleIsSimulatedPostedAndTheBookOpensAgain)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const folder = the_book_folder(session.home());
  // The second row keeps the voucher number: the voucher does not balance yet.
  type_row(session, main_window, {"", period.today.iso(), "Salg til Ravn & Søn", "1100", "", "", "1.250", ""});
  type_row(session, main_window, {"", "", "Salg til Ravn & Søn", "b", "", "1.250", "", ""});
  session.screenshot("typed");
  auto const journal_before = rows_of(folder / "posteringer.csv");

  // No voucher file is attached: both F8 and F10 warn first.
  std::string const warnings_title = "Ravnbok fandt mulige fejltagelser i kassekladden";
  session.press_keys(main_window, {"F8"});
  auto const warned = session.wait_for_window(warnings_title);
  ASSERT_TRUE(warned) << session.visible_windows();
  session.screenshot("warnings");
  session.press_keys(*warned, {"alt+j"});
  auto const simulation = session.wait_for_window("Ravnbok - Ravn ApS - Kassekladde posteret");
  ASSERT_TRUE(simulation) << session.visible_windows();
  session.screenshot("simulation");
  session.press_keys(*simulation, {"Escape"});
  EXPECT_EQ(rows_of(folder / "posteringer.csv"), journal_before) << "the simulation writes nothing";

  session.press_keys(main_window, {"F10"});
  auto const confirm = session.wait_for_window(warnings_title);
  ASSERT_TRUE(confirm) << session.visible_windows();
  session.press_keys(*confirm, {"alt+j"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok")) << session.visible_windows();
  session.screenshot("print-question");
  session.press_keys(*session.wait_for_window("Ravnbok"), {"alt+n"});
  for (int i = 0; i < 200 && session.window_is_shown("Ravnbok"); ++i) std::this_thread::sleep_for(50ms);
  session.screenshot("posted");
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();

  auto const day = period.today.iso();
  // sekvensnummer, tid, bilagsnummer, dato, tekst, konto, beløb; the book's
  // creation stands first as a comment without an account.
  std::vector<std::string> postings;
  std::set<std::string> stamps;
  for (auto const& fields : records_of(folder / "posteringer.csv")) {
    ASSERT_EQ(fields.size(), 7u);
    if (fields[5].empty()) continue;
    stamps.insert(fields[1]);
    postings.push_back(fields[2] + "|" + fields[3] + "|" + fields[4] + "|" + fields[5] + "|" + fields[6]);
  }
  EXPECT_EQ(postings, (std::vector<std::string>{"1|" + day + "|Salg til Ravn & Søn|1100|-1.000,00",
                                                "1|" + day + "|Salg til Ravn & Søn|6310|-250,00",
                                                "1|" + day + "|Salg til Ravn & Søn|5310|1.250,00"}));
  EXPECT_EQ(stamps.size(), 1u) << "one audit stamp for one posting";
  EXPECT_TRUE(rows_of(folder / "kassekladde.csv").empty());
  auto const posted = rows_of(folder / "bogførte_kladdeposter.csv");
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_TRUE(posted[0].starts_with("1|" + day + "|Salg til Ravn & Søn|1100|S||1.250,00||")) << posted[0];
  EXPECT_TRUE(posted[1].starts_with("1|" + day + "|Salg til Ravn & Søn|5310||1.250,00|||")) << posted[1];

  Ravnbok_session again({.arguments = {}, .home = true, .shared_home = session.home()});
  auto const window = again.wait_until_ready();
  open_the_book(again, window);
  EXPECT_FALSE(again.window_is_shown("Fejl ved indlæsning af regnskab"));
  again.close_window(window);
  EXPECT_EQ(again.wait_for_exit(), 0) << again.program().error_output();
}

// F10, the warnings' "Ja" and a second key typed in one go, as an impatient
// bookkeeper does: the second F10 reached the daybook's button in the wait
// that hid the warnings and posted inside the posting, which then went on
// with the rows it had read before its question, was refused them, and
// stored them back as the daybook over an empty grid ("Kassekladden kunne
// ikke bogføres"); the next start showed the posted rows as not posted.
// F8 and F4 ran inside it the same way. Now the key waits for the posting,
// and reaches the print offer that comes first, which has no use for it, as
// it would had it been typed while that was up.
TEST(Daybook_end_to_end, AKeyTypedWithTheWarningsAnswerNeverRunsInsideThePosting)
{
  Period const period;
  Ravnbok_session session({.arguments = {"--debug"}});
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto const folder = the_book_folder(session.home());
  std::string const warnings_title = "Ravnbok fandt mulige fejltagelser i kassekladden";
  auto const opened = [&](std::string const& title) { return session.times_opened(title); };
  auto postings = rows_of(folder / "posteringer.csv").size();
  for (std::string const second : {"F10", "F10", "F10", "F10", "F8", "F4"}) {
    SCOPED_TRACE("F10 alt+j " + second);
    // Two lines of one voucher: no voucher file is attached, so the posting warns.
    type_row(session, main_window, {"", period.today.iso(), "Kontantsalg", "1100", "", "", "100", ""});
    type_row(session, main_window, {"", "", "Kontantsalg", "b", "", "100", "", ""});
    int const warned = opened(warnings_title);
    int const offered = opened("Ravnbok");
    ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "windowfocus", "--sync", main_window}).status, 0);
    ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "key", "--delay", "0", "F10", "alt+j", second}).status, 0);
    auto const question = session.wait_for_window("Ravnbok");
    ASSERT_TRUE(question) << session.visible_windows();
    session.press_keys(*question, {"alt+n"});
    // Whatever else would come has come by now.
    for (int i = 0; i < 40; ++i) {
      ASSERT_FALSE(session.window_is_shown("Kassekladden kunne ikke bogføres")) << session.visible_windows();
      std::this_thread::sleep_for(50ms);
    }
    for (auto const& title : {warnings_title, std::string("Ravnbok"), std::string("Ravnbok - Ravn ApS - Kassekladde posteret"),
                              voucher_files_title, std::string("Kassekladden kunne ikke posteres")})
      EXPECT_FALSE(session.window_is_shown(title)) << session.visible_windows();
    EXPECT_EQ(opened(warnings_title), warned + 1);
    EXPECT_EQ(opened("Ravnbok"), offered + 1);
    EXPECT_EQ(rows_of(folder / "kassekladde.csv"), std::vector<std::string>{});
    auto const now = rows_of(folder / "posteringer.csv").size();
    EXPECT_EQ(now, postings + 3) << "the voucher was not posted once";
    postings = now;
  }
  session.screenshot("after");
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  EXPECT_EQ(rows_of(folder / "kassekladde.csv"), std::vector<std::string>{});
  EXPECT_EQ(opened("Kassekladden kunne ikke bogføres") + opened("Kassekladden kunne ikke posteres"), 0);
}

// A receipt attached to the sale through the voucher files (F4, its chooser,
// the voucher number typed in its grid) is posted with the daybook: the
// book's voucher list names it with its fingerprint, the posted file is the
// receipt, and nothing is left among the daybook's files.
TEST(Daybook_end_to_end, AVoucherFileAttachedThroughF4IsPostedWithItsLine)
{
  Period const period;
  Ravnbok_session first;
  auto const first_window = start_with_a_new_book(first, book_name, period);
  ASSERT_FALSE(first_window.empty());
  first.close_window(first_window);
  ASSERT_EQ(first.wait_for_exit(), 0) << first.program().error_output();
  auto const folder = the_book_folder(first.home());
  auto const receipt = first.home() / "Kvittering æøå 7.pdf";
  std::string const content = "%PDF-1.4\nkvittering for salg til Ravn & Søn\n";
  std::ofstream(receipt, std::ios::binary) << content;
  // The chooser opens in the folder last used for voucher files.
  quorix::Ravnbok_user_files(first.home() / ".ravnbok", u8"Ravnbok", u8"Ravnbok")
      .set_latest_voucher_load_directory(first.home());

  Ravnbok_session session({.arguments = {}, .home = true, .shared_home = first.home()});
  auto const main_window = session.wait_until_ready();
  open_the_book(session, main_window);

  type_row(session, main_window, {"", period.today.iso(), "Salg til Ravn & Søn", "1100", "", "", "1.250", "b"});
  end_to_end::attach_through_f4(session, main_window, voucher_files_title, receipt.filename().string(), "1");
  if (HasFatalFailure()) return;

  session.press_keys(main_window, {"F10"});
  std::string const warnings_title = "Ravnbok fandt mulige fejltagelser i kassekladden";
  auto const next = first_of(session, {warnings_title, "Ravnbok"});
  ASSERT_TRUE(next) << session.visible_windows();
  session.screenshot("after-F10");
  EXPECT_EQ(*next, "Ravnbok") << "a voucher with its file gives no warning";
  if (*next == warnings_title) session.press_keys(*session.wait_for_window(warnings_title), {"alt+j"});
  auto const question = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << session.visible_windows();
  session.press_keys(*question, {"alt+n"});
  for (int i = 0; i < 200 && session.window_is_shown("Ravnbok"); ++i) std::this_thread::sleep_for(50ms);
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();

  EXPECT_TRUE(rows_of(folder / "kassekladde.csv").empty());
  std::string const stored = "bilag 0001-1 Kvittering æøå 7.pdf";
  auto const posted_file = folder / "bilag" / stored;
  ASSERT_TRUE(fs::exists(posted_file)) << stored;
  EXPECT_EQ(test_support::read_file(posted_file), content);
  auto const list = test_support::read_file(folder / "bilag.csv");
  EXPECT_NE(list.find(stored + "\";\"" + test_support::md5sum_of_salted(posted_file)), std::string::npos) << list;
  auto const posted = rows_of(folder / "bogførte_kladdeposter.csv");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted[0].starts_with("1|" + period.today.iso() + "|Salg til Ravn & Søn|1100|S||1.250,00|5310"))
      << posted[0];
}

// 20,000 rows (1.5 MB) pasted from another program, which sends that much in
// parts: such a paste once ended the program with a segmentation fault and
// took the typed rows with it. Every row arrives below the typed one, the
// program answers afterwards, and all of them are there after the close.
TEST(Daybook_end_to_end, ALargePasteFromAnotherProgramArrivesWholeBesideTheTypedRows)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  type_row(session, main_window, {"", period.today.iso(), "Kontantsalg", "1100", "", "", "1.000", "b"});

  auto const day = period.today.iso();
  std::string pasted;
  std::vector<std::string> expected{"1|" + day + "|Kontantsalg|1100|S||1.000,00|5310"};
  for (int i = 0; i < 20'000; ++i) {
    auto const number = std::to_string(i + 2);
    auto const text = "Varekøb nummer " + number + " til lageret på Ravnsborggade";
    pasted += number + "\t" + day + "\t" + text + "\t1100\t\t" + std::to_string(i % 900 + 100) + ",25\t\t5310\n";
    // The account's VAT code comes with it.
    expected.push_back(number + "|" + day + "|" + text + "|1100|S|" + std::to_string(i % 900 + 100) + ",25||5310");
  }
  ASSERT_GT(pasted.size(), 1'400'000u);
  copy_in_another_program(session, pasted);
  session.press_keys(main_window, {"ctrl+v"});
  // The close is handled once the paste is: the program answers.
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  auto const rows = rows_of(the_book_folder(session.home()) / "kassekladde.csv");
  ASSERT_EQ(rows.size(), expected.size());
  auto const [row, wanted] = std::mismatch(rows.begin(), rows.end(), expected.begin());
  EXPECT_TRUE(row == rows.end()) << "row " << row - rows.begin() << ": " << *row << ", not " << *wanted;
}

// The note editor copied through FLTK, which answers other programs in one
// request: a 20 MB note selected with Ctrl+A and copied with Ctrl+C reached
// them empty, with BadLength on standard error and no message. It arrives
// whole, on the clipboard and the primary selection.
TEST(Daybook_end_to_end, ALargeNoteCopiedFromTheNoteEditorReachesOtherProgramsWhole)
{
  Period const period;
  Ravnbok_session session;
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  auto note = long_note(20'000'000);
  copy_in_another_program(session, note);
  auto const targets_elsewhere = clipboard_targets();

  auto const windows = open_note_editor(session, main_window);
  ASSERT_TRUE(windows) << session.visible_windows();
  auto const editor = &windows->editor;
  session.press_keys(*editor, {"ctrl+v"});
  session.type_text(*editor, "Slut.");
  note += "Slut.";
  session.press_keys(*editor, {"ctrl+a", "ctrl+c"});
  for (int i = 0; i < 600 && clipboard_targets() == targets_elsewhere; ++i) std::this_thread::sleep_for(100ms);
  session.screenshot("copied");

  for (std::string const selection : {"clipboard", "primary"}) {
    SCOPED_TRACE(selection);
    int status = -1;
    auto const read = run_command("timeout 60 xclip -o -selection " + selection, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read.size(), note.size());
    EXPECT_TRUE(read == note) << "the bytes differ";
  }

  session.press_keys(*editor, {"Escape"});
  for (int i = 0; i < 200 && session.window_is_shown("Opret notat"); ++i) std::this_thread::sleep_for(50ms);
  session.press_keys(windows->files, {"Escape"});
  for (int i = 0; i < 200 && session.window_is_shown(voucher_files_title); ++i) std::this_thread::sleep_for(50ms);
  session.close_window(main_window);
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  EXPECT_EQ(session.program().error_output().find("BadLength"), std::string::npos)
      << session.program().error_output();
}

// How a run that took a large paste from another program is ended.
enum class Ending { close_boxes, terminate, hang_up, display_lost };

struct Large_paste {
  std::string name;
  // Into the note editor, else into the daybook's grid.
  bool into_note_editor;
  // The primary selection with the middle button, else the clipboard with
  // Ctrl+V.
  bool from_primary;
  Ending ending;
  // The note copied out of the editor again after the paste.
  bool copied_out = false;
};

void PrintTo(Large_paste const& paste, std::ostream* out) { *out << paste.name; }

class Daybook_large_paste_end_to_end : public testing::TestWithParam<Large_paste> {};

// Whether the program has read the paste: it takes the text in before it
// handles anything that comes after.
bool paste_read(Ravnbok_session& session)
{
  for (int i = 0; i < 1200; ++i) {
    if (session.log().find("] paste: ") != std::string::npos) return true;
    if (session.program().wait(0ms)) return false;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Megabytes pasted from another program (which sends that much in parts)
// into the note editor or into the daybook's grid, and the run then ended
// by its close boxes, SIGTERM, a hang-up or the X server gone: the status
// is the README's and the typed row is stored, and the pasted rows with
// it. A signal with the note editor open over the voucher files' dialogue,
// or the close boxes pressed one after the other, once closed the main
// window inside the dialogue's loop, before the view that had opened the
// dialogue returned, and that view, freed, was used: status -11, or a
// crash after main had returned.
TEST_P(Daybook_large_paste_end_to_end, TheRunEndsAsTheReadmeSaysWithTheRowsStored)
{
  auto const& c = GetParam();
  Period const period;
  auto const day = period.today.iso();
  Ravnbok_session session({.arguments = {"--debug"}});
  auto const main_window = start_with_a_new_book(session, book_name, period);
  ASSERT_FALSE(main_window.empty());
  type_row(session, main_window, {"", day, "Kontantsalg", "1100", "", "", "1.000", "b"});
  std::vector<std::string> expected_rows{"1|" + day + "|Kontantsalg|1100|S||1.000,00|5310"};

  std::string text;
  // The windows open, the innermost first.
  std::vector<std::string> windows{main_window};
  if (c.into_note_editor) {
    text = long_note(5'000'000);
    copy_in_another_program(session, text, c.from_primary ? "primary" : "clipboard");
    auto const note_windows = open_note_editor(session, main_window);
    ASSERT_TRUE(note_windows) << session.visible_windows();
    auto const editor = &note_windows->editor;
    windows.insert(windows.begin(), {note_windows->editor, note_windows->files});
    if (c.from_primary) {
      ASSERT_EQ(run_program_for_test({"/usr/bin/xdotool", "mousemove", "--window", *editor, "60", "40", "click", "2"})
                    .status,
                0);
    } else {
      session.press_keys(*editor, {"ctrl+v"});
    }
    if (c.copied_out) {
      ASSERT_TRUE(paste_read(session)) << session.program().error_output();
      auto const targets_elsewhere = clipboard_targets();
      session.press_keys(*editor, {"ctrl+a", "ctrl+c"});
      for (int i = 0; i < 600 && clipboard_targets() == targets_elsewhere; ++i) std::this_thread::sleep_for(100ms);
      EXPECT_NE(clipboard_targets(), targets_elsewhere) << "the note was not copied";
    }
  } else {
    // The row Tab opened below the typed one is where the block goes.
    std::string long_words = "kaffe og æbler til mødet på Ærø den 1. maj";
    for (int i = 2; i <= 4; ++i) long_words += "; kaffe og æbler til mødet på Ærø den " + std::to_string(i) + ". maj";
    for (int i = 0; i < 15'000; ++i) {
      auto const number = std::to_string(i + 2);
      auto const words = "Varekøb nummer " + number + " til lageret på Ravnsborggade: " + long_words;
      text += number + "\t" + day + "\t" + words + "\t1100\t\t" + std::to_string(i % 900 + 100) + ",25\t\t5310\n";
      expected_rows.push_back(number + "|" + day + "|" + words + "|1100|S|" + std::to_string(i % 900 + 100) +
                              ",25||5310");
    }
    copy_in_another_program(session, text);
    session.press_keys(main_window, {"ctrl+v"});
  }
  ASSERT_GT(text.size(), 3'000'000u);
  ASSERT_TRUE(paste_read(session)) << session.program().error_output();

  int expected_status = 0;
  switch (c.ending) {
  case Ending::close_boxes:
    // Each window's own, the innermost first, one right after the other:
    // the later ones come while the note editor, holding megabytes, is
    // still closing, and are handled in one wait of the voucher files'
    // dialogue's loop.
    for (auto const& window : windows) session.close_window(window);
    break;
  case Ending::terminate:
    ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
    break;
  case Ending::hang_up:
    ASSERT_EQ(::kill(session.program().pid(), SIGHUP), 0);
    break;
  case Ending::display_lost:
    ASSERT_TRUE(session.end_display());
    expected_status = 1;
    break;
  }
  ASSERT_EQ(session.wait_for_exit(), expected_status) << session.program().error_output();
  auto const rows = rows_of(the_book_folder(session.home()) / "kassekladde.csv");
  if (c.into_note_editor) {
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), expected_rows.front());
  } else {
    ASSERT_EQ(rows.size(), expected_rows.size());
    auto const [row, wanted] = std::mismatch(rows.begin(), rows.end(), expected_rows.begin());
    EXPECT_TRUE(row == rows.end()) << "row " << row - rows.begin() << ": " << *row << ", not " << *wanted;
  }
  EXPECT_EQ(end_to_end::lock_files(session.home()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Daybook_large_paste_end_to_end,
    testing::Values(Large_paste{"NoteEditorCloseBoxes", true, false, Ending::close_boxes},
                    Large_paste{"NoteEditorSigterm", true, false, Ending::terminate},
                    Large_paste{"NoteEditorFromPrimarySigterm", true, true, Ending::terminate},
                    Large_paste{"NoteEditorCopiedOutHangUp", true, false, Ending::hang_up, true},
                    Large_paste{"NoteEditorDisplayLost", true, true, Ending::display_lost},
                    Large_paste{"GridCloseBox", false, false, Ending::close_boxes},
                    Large_paste{"GridSigterm", false, false, Ending::terminate},
                    Large_paste{"GridHangUp", false, false, Ending::hang_up},
                    Large_paste{"GridDisplayLost", false, false, Ending::display_lost}),
    [](testing::TestParamInfo<Large_paste> const& info) { return info.param.name; });
