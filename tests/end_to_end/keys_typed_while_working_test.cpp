// Keys typed into the running program as a typist types them, tens of
// milliseconds apart, while a backup or a restore works behind its wait box,
// held as on a slow stick so that the box is up while the keys come. A key
// that X made before a person could have seen the box, or without a pause
// before it, waits for the window after the box: what arrives is compared,
// cell by cell, with the same keys typed slowly, each once its window is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end/backup_session.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/slowed_calls.hpp"
#include "tests/end_to_end/typed_keys.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
using end_to_end::append;
using end_to_end::backup_chooser;
using end_to_end::book_folder_named;
using end_to_end::box_over;
using end_to_end::csv_records;
using end_to_end::files_ending_in;
using end_to_end::keys_of;
using end_to_end::keys_of_a_row;
using end_to_end::Period;
using end_to_end::Session_at_home;
using end_to_end::Slowed_calls;
using end_to_end::start_with_a_new_book;
using end_to_end::type_into;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS";
std::string const daybook_title = "Ravnbok - Ravn ApS - Kassekladde";
std::string const book_list_title = "Ravnbok - Vælg regnskab";
// The boxes that tell the user something, over the main window.
std::string const box_title = "Ravnbok";

// Sales typed from the voucher cell of a new row, numbered from `first`.
std::vector<std::string> rows(Period const& period, int first, int count)
{
  std::vector<std::string> keys;
  // A daybook opened again stands on its first row: to the new one.
  if (first > 1) keys = {"ctrl+End", "Home"};
  for (int number = first; number < first + count; ++number)
    append(keys, keys_of_a_row(period.today.iso(), "salg " + std::to_string(number), std::to_string(number * 10)));
  return keys;
}

// What the bookkeeper types for one window: its title, and whether it is a
// box over the main window, which may carry the same title.
struct Step {
  std::string window;
  std::vector<std::string> keys;
  bool box = false;
};

// How the steps' keys are sent: each once its window is up, at a typist's
// pace, up to `at_once_from`; from there on in one call to the running
// program, `delay_ms` apart.
struct Typing {
  char const* trace;
  std::optional<int> delay_ms;
  std::size_t at_once_from = 0;
};

Typing const slowly{"typed slowly", std::nullopt};

// What a run leaves: the daybook's rows, the archives in the home folder,
// how often a box was opened, and the log.
struct Outcome {
  std::vector<std::vector<std::string>> daybook;
  std::size_t archives = 0;
  int boxes = 0;
  std::string log;
};

// The step's window once it is up.
std::optional<std::string> window_of(Ravnbok_session& session, std::string const& main_window, Step const& step)
{
  auto window = step.box ? box_over(session, main_window, step.window, 120s) : session.wait_for_window(step.window, 120s);
  EXPECT_TRUE(window) << step.window << "\n" << session.visible_windows();
  return window;
}

// Each step's keys, once its window is up, at a typist's pace; a box is
// gone before the next step looks for its window, which may have its title.
void type_slowly(Ravnbok_session& session, std::string const& main_window, std::vector<Step> const& steps)
{
  for (auto const& step : steps) {
    auto const window = window_of(session, main_window, step);
    if (!window) return;
    type_into(session, *window, step.keys, 30);
    if (!step.box) continue;
    auto const gone = [&] {
      auto const up = session.visible_windows_titled(step.window);
      return std::find(up.begin(), up.end(), *window) == up.end();
    };
    for (int i = 0; i < 1200 && !gone(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(gone()) << step.window << "\n" << session.visible_windows();
  }
}

// The voucher files of the daybook, which F4 opens: once they show, every
// key typed before F4 has been handled.
std::string const voucher_files_title = "Ravnbok - Ravn ApS - Bilagsfiler hørende til kassekladden";

// The steps typed into the program, from the daybook of its book, then F4;
// slowed from then on as `slow` says. Closes the program once the voucher
// files have shown, and tells what it left.
Outcome typed(Session_at_home& at_home, std::string const& main_window, std::vector<Step> steps,
              Typing const& typing, std::function<std::unique_ptr<Slowed_calls>(pid_t, fs::path const& home)> const& slow,
              std::string const& extension)
{
  auto& session = *at_home;
  int const boxes = session.times_opened(box_title);
  append(steps.back().keys, {"F4"});
  Outcome outcome;
  {
    auto const slowed = slow(session.program().pid(), at_home.home());
    auto const at_once = typing.delay_ms ? typing.at_once_from : steps.size();
    type_slowly(session, main_window, {steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at_once)});
    if (::testing::Test::HasFatalFailure()) return outcome;
    if (at_once < steps.size()) {
      auto const window = at_once == 0 ? main_window : window_of(session, main_window, steps[at_once]);
      if (!window) return outcome;
      std::vector<std::string> keys;
      for (auto i = at_once; i < steps.size(); ++i) append(keys, steps[i].keys);
      type_into(session, *window, keys, *typing.delay_ms);
    }
    if (::testing::Test::HasFatalFailure()) return outcome;
    auto const files = session.wait_for_window(voucher_files_title, 120s);
    EXPECT_TRUE(files) << session.visible_windows();
    session.screenshot(typing.delay_ms ? "typed-ahead-" + std::to_string(*typing.delay_ms) : "slowly");
    if (files) session.press_keys(*files, {"Escape"});
    for (int i = 0; i < 200 && session.window_is_shown(voucher_files_title); ++i) std::this_thread::sleep_for(50ms);
    session.close_window(main_window);
    EXPECT_EQ(session.wait_for_exit(120s), 0) << session.program().error_output() << session.log();
  }
  outcome.daybook = csv_records(book_folder_named(at_home.home(), book_name) / "kassekladde.csv");
  outcome.archives = files_ending_in(at_home.home(), extension).size();
  outcome.boxes = session.times_opened(box_title) - boxes;
  outcome.log = session.log();
  return outcome;
}

// Every sync held as on a slow stick: a backup then lasts a second or two.
std::unique_ptr<Slowed_calls> slow_syncs(pid_t pid, fs::path const&)
{
  return std::make_unique<Slowed_calls>(pid, 200ms, Slowed_calls::syncs);
}

// Every read of the book's files held, as on a slow stick: its backup then
// lasts a few seconds, and its box shows at once.
std::unique_ptr<Slowed_calls> slow_reads_of_the_book(pid_t pid, fs::path const& home)
{
  std::vector<fs::path> files;
  for (auto const& entry : fs::directory_iterator(book_folder_named(home, book_name)))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return std::make_unique<Slowed_calls>(pid, 100ms, Slowed_calls::reads, files);
}

// A run of the program in a home folder of its own, on the daybook of a
// new book; without the leak check, as it is traced.
struct Program_run {
  Period period;
  Session_at_home at_home{{"--debug"}, false};
  std::string main_window = start_with_a_new_book(*at_home, book_name, period);
};

void expect_the_same(Outcome const& typed_ahead, Outcome const& slow)
{
  EXPECT_EQ(typed_ahead.daybook, slow.daybook);
  EXPECT_EQ(typed_ahead.archives, slow.archives);
  EXPECT_EQ(typed_ahead.boxes, slow.boxes) << "a box that was not asked for, or one fewer";
  EXPECT_EQ(typed_ahead.log.find("afbrudt"), std::string::npos) << typed_ahead.log;
}

// The steps typed each way into a program of its own, each compared with
// the first way, slowly, whose daybook holds `rows` and the home folder one
// archive of the extension.
struct Work_held {
  std::function<std::unique_ptr<Slowed_calls>(pid_t, fs::path const& home)> slow = slow_syncs;
  // What the program does first, slowly, before the steps.
  std::function<void(Program_run&)> before = {};
  // A line every run logs, if any.
  std::string logged = {};
};

void compare_with_typed_slowly(std::function<std::vector<Step>(Period const&)> const& steps,
                               std::vector<Typing> const& typings, std::size_t rows, std::string const& extension,
                               Work_held const& work = {})
{
  Outcome slow;
  for (auto const& typing : typings) {
    SCOPED_TRACE(typing.trace);
    Program_run run;
    ASSERT_FALSE(run.main_window.empty());
    if (work.before) work.before(run);
    if (::testing::Test::HasFatalFailure()) return;
    auto const outcome = typed(run.at_home, run.main_window, steps(run.period), typing, work.slow, extension);
    if (::testing::Test::HasFatalFailure()) return;
    if (!work.logged.empty()) {
      EXPECT_NE(outcome.log.find(work.logged), std::string::npos) << outcome.log;
    }
    if (!typing.delay_ms) {
      slow = outcome;
      ASSERT_EQ(slow.daybook.size(), rows);
      ASSERT_EQ(slow.archives, 1u);
    } else {
      expect_the_same(outcome, slow);
    }
  }
}

}  // namespace

// Rows, a book backup through FLTK's own chooser, Return for "udført" and
// Return for the book list, and rows in the book opened again, typed into
// the running program: a key made a few milliseconds after the backup's box
// showed went to it, and the rows after the backup lost keys or were
// missing, a credit of "12.806,00" for 128,00 with the next row's text as
// contra account. They arrive as typed slowly, and the backup is made once,
// 30 ms apart, and sent at once from the chooser on.
TEST(Keys_typed_ahead, ABookBackupTypedIntoTheRunningProgramGoesAsTypedSlowly)
{
  auto const steps = [](Period const& period) {
    auto before = rows(period, 1, 3);
    append(before, {"alt+f", "i", "r"});
    return std::vector<Step>{{daybook_title, before},
                             {"Vælg regnskab, der skal sikkerhedskopieres", {"Return"}},
                             {"Vælg filnavn og placering for sikkerhedskopi", {"Return"}},
                             {box_title, {"Return"}, true},
                             {book_list_title, {"Return"}},
                             {daybook_title, rows(period, 4, 10)}};
  };
  // Three rows, the row proposed then, ten rows, the row proposed last.
  // Sent at once, the keys after the chooser's Return come for about half
  // a second, well after its box shows.
  compare_with_typed_slowly(steps, {slowly, {"30 ms apart", 30}, {"at once from the chooser", 0, 2}}, 15, ".ravbak",
                            {slow_reads_of_the_book});
}

// A system backup through FLTK's chooser, Escape for "udført", Return for
// the book list and rows after it, typed into the running program 30 ms
// apart: the Escape, or the Return, once reached the backup's box and
// stopped it ("Operationen afbrydes", "afbrudt af bruger", no archive). It
// waits for "udført", and the rows arrive as typed slowly.
TEST(Keys_typed_ahead, ASystemBackupTypedIntoTheRunningProgramGoesAsTypedSlowly)
{
  auto const steps = [](Period const& period) {
    auto before = rows(period, 1, 3);
    append(before, {"alt+f", "i", "y"});
    return std::vector<Step>{{daybook_title, before},
                             {"Vælg filnavn og placering for systemsikkerhedskopi", {"Return"}},
                             {box_title, {"Escape"}, true},
                             {book_list_title, {"Return"}},
                             {daybook_title, rows(period, 4, 4)}};
  };
  compare_with_typed_slowly(steps, {slowly, {"30 ms apart", 30}}, 9, ".ravsysbak");
}

// A book backup restored over its book typed into the running program 30 ms
// apart: the backup's name in FLTK's chooser, Return, Alt+O for "Overskriv"
// and Return for "indlæst", then rows. The Alt+O fell on the box that shows
// while the backup is read, and was lost; the Return meant for "indlæst"
// answered "Overskriv?" with its default: the restore was cancelled without
// a word. It is restored, and the rows arrive as typed slowly.
TEST(Keys_typed_ahead, ARestoreOverABookOfTheSameNameTypedIntoTheRunningProgramRestoresIt)
{
  std::string const backup = "kopi.ravbak";
  // A backup of the book with one row, and a second row typed after it.
  auto const back_up = [&](Program_run& run) {
    auto& session = *run.at_home;
    auto first = rows(run.period, 1, 1);
    append(first, {"alt+f", "i", "r"});
    type_slowly(session, run.main_window,
                {{daybook_title, first},
                 {"Vælg regnskab, der skal sikkerhedskopieres", {"Return"}},
                 {"Vælg filnavn og placering for sikkerhedskopi", {"Return"}},
                 {box_title, {"Return"}, true},
                 {book_list_title, {"Return"}},
                 {daybook_title, rows(run.period, 2, 1)}});
    auto const made = end_to_end::the_backup_in(run.at_home.home());
    ASSERT_FALSE(made.empty());
    fs::rename(made, run.at_home.home() / backup);
  };
  auto const steps = [&](Period const& period) {
    auto name = std::vector<std::string>{"End"};
    append(name, keys_of(backup));
    name.emplace_back("Return");
    return std::vector<Step>{{daybook_title, {"alt+f", "d", "r"}},
                             {"Vælg sikkerhedskopi, der skal indlæses", name},
                             {box_title, {"alt+o"}, true},
                             {box_title, {"Return"}, true},
                             {daybook_title, rows(period, 3, 2)}};
  };
  // Every read of the backup held, so that its box is up while keys come.
  Work_held const work{[&](pid_t pid, fs::path const& home) {
                         return std::make_unique<Slowed_calls>(pid, 200ms, Slowed_calls::reads,
                                                               std::vector<fs::path>{home / backup});
                       },
                       back_up, "] backup of \"" + book_name + "\" restored from"};
  compare_with_typed_slowly(steps, {slowly, {"30 ms apart", 30}}, 5, ".ravbak", work);
}

// A person's Escape at a book backup's box that has been up a while, after
// a pause in typing, reaches it and asks "Afbryd sikkerhedskopiering?", as
// before the rule: "Ja" stops the backup. Left unanswered, the question
// stayed up after the backup had ended behind it; it now closes by itself
// then, as "Nej", and "Sikkerhedskopiering er udført" follows.
TEST(Keys_typed_ahead, AnEscapeAtABackupsBoxAfterAPauseStillAsksToStopIt)
{
  struct Case {
    char const* trace;
    std::vector<std::string> answer;
    bool stopped;
  };
  for (auto const& c : {Case{"answered Ja", {"alt+j"}, true}, Case{"left unanswered", {}, false}}) {
    SCOPED_TRACE(c.trace);
    Program_run run;
    ASSERT_FALSE(run.main_window.empty());
    auto& session = *run.at_home;
    // The backup lasts a few seconds.
    auto const slowed = slow_reads_of_the_book(session.program().pid(), run.at_home.home());
    auto const chooser = backup_chooser(session, run.main_window);
    ASSERT_TRUE(chooser) << session.visible_windows();
    int const boxes = session.times_opened(box_title);
    session.press_keys(*chooser, {"Return"});
    auto const box = session.wait_for_window("Sikkerhedskopiering udføres", 60s);
    ASSERT_TRUE(box) << session.visible_windows();
    std::this_thread::sleep_for(1500ms);
    session.press_keys(*box, {"Escape"});
    auto const question = box_over(session, run.main_window, box_title, 30s);
    ASSERT_TRUE(question) << session.visible_windows();
    session.screenshot(std::string("question-") + (c.stopped ? "ja" : "unanswered"));
    EXPECT_FALSE(session.window_is_shown("Sikkerhedskopiering udføres"));
    if (!c.answer.empty()) session.press_keys(*question, c.answer);
    if (c.stopped) {
      auto const told = session.wait_for_window("Fejl ved backup af regnskab", 60s);
      ASSERT_TRUE(told) << session.visible_windows();
      session.press_keys(*told, {"Return"});
    } else {
      // The question goes as the backup ends, and "udført" comes.
      EXPECT_EQ(end_to_end::opened_at_least(session, box_title, boxes + 2), boxes + 2);
      auto const done = box_over(session, run.main_window, box_title, 60s);
      ASSERT_TRUE(done) << session.visible_windows();
      session.press_keys(*done, {"Return"});
    }
    ASSERT_TRUE(session.wait_for_window(book_list_title, 60s)) << session.visible_windows();
    session.close_window(run.main_window);
    ASSERT_EQ(session.wait_for_exit(120s), 0) << session.program().error_output();
    auto const log = session.log();
    EXPECT_EQ(session.times_opened("Sikkerhedskopiering udføres"), 1) << "the box came back";
    EXPECT_EQ(session.times_opened(box_title) - boxes, c.stopped ? 1 : 2);
    EXPECT_EQ(log.find("afbrudt af bruger") != std::string::npos, c.stopped) << log;
    EXPECT_EQ(end_to_end::the_backup_in(run.at_home.home()).empty(), c.stopped);
  }
}
