/*
 * Checks which log lines are written, what they hold, and how the log file is opened, closed and
 * moved aside by date. A line built with a Log_ function goes to the one global control when the
 * line object ends, and a capturing sink stores it in a static vector, from which parse takes it
 * apart. The file tests read lines back from a temporary folder instead. The global level and the
 * vector are shared between tests, so the fixture resets both before and after its tests.
 */
#include "quorix/logging.hpp"

#include <chrono>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/oops.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::logging;
using test_support::read_file;
using test_support::Temp_dir;

namespace {

// The level is kept beside the text so that a test can hold it against the name printed in the
// line.
struct Captured {
  std::string line;
  severity_level level;
};

// Sinks run under the control's lock, so this needs no lock of its own.
std::vector<Captured>& captured()
{
  static std::vector<Captured> lines;
  return lines;
}

void capture(std::string const& line, severity_level level) { captured().push_back({line, level}); }

// The fraction of a second is optional and the level name has exactly seven characters. The text
// is matched with [\s\S] because a dot would stop at a line break, and it runs to the last end
// marker.
std::regex const line_form(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d{6})?Z\]\[(.{7})\]\[([^\]]+)\] ([\s\S]*)\[\$\])");

struct Parsed {
  std::string level_name, thread, text;
};

Parsed parse(std::string const& line)
{
  std::smatch m;
  // EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
  // returns one. After a mismatch the caller gets empty fields and the test goes on, already
  // failed.
  EXPECT_TRUE(std::regex_match(line, m, line_form)) << line;
  if (m.empty()) return {};
  return {m[1], m[2], m[3]};
}

std::vector<std::string> texts_of_file(std::filesystem::path const& path)
{
  std::vector<std::string> texts;
  std::istringstream in(read_file(path));
  // Splits at line breaks, so it suits files whose texts hold none. A line that was cut or mixed
  // with another fails the pattern in parse.
  for (std::string line; std::getline(in, line);) texts.push_back(parse(line).text);
  return texts;
}

// Gives the thread id as stream output writes it, which is the form expected in the second
// bracket.
std::string this_thread_text() { return composer() << std::this_thread::get_id(); }

// Counts how often it is written, to prove that a disabled line composes nothing.
struct Counted {
  // A pointer, so that the output operator can count although it takes the object as const.
  int* writes;
};
std::ostream& operator<<(std::ostream& out, Counted const& c)
{
  ++*c.writes;
  return out << "counted";
}

struct Point {
  int x, y;
};
std::ostream& operator<<(std::ostream& out, Point const& p) { return out << "(point " << p.x << ", " << p.y << ")"; }

// The one control, with a capturing sink registered for the test's length.
class Logging : public testing::Test {
protected:
  void SetUp() override
  {
    captured().clear();
    // With no file open, it is the sink that turns logging on; without it the lines would be
    // dropped before they were composed.
    logging_control::control.add_log_function(capture);
    set_log_level(severity_level::info);
  }
  void TearDown() override
  {
    // The control outlives the fixture, so a sink left behind would go on collecting lines from
    // later tests in the same process.
    logging_control::control.remove_log_function(capture);
    set_log_level(severity_level::info);
    captured().clear();
  }
  static std::vector<std::string> texts()
  {
    std::vector<std::string> result;
    for (auto const& c : captured()) result.push_back(parse(c.line).text);
    return result;
  }
};

// Reaches the rotation, which otherwise waits for UTC midnight.
struct Test_control : Control {
  // Makes the open file look as if it were opened on an earlier day. This date is what the
  // rotation puts into the name of the moved file.
  void pretend_opened_on(std::string date)
  {
    std::lock_guard lock(mutex_);
    log_date_ = std::move(date);
  }
  void rotate()
  {
    std::lock_guard lock(mutex_);
    internal_rotate();
  }
  void wake() { wake_.notify_all(); }
};

// Tries the predicate about every 5 ms for up to 20 seconds. The wake-up is repeated in each round
// because a notification sent while the thread is not waiting is lost. A timeout gives false, so
// the test fails instead of hanging, and the steady clock keeps the deadline right if the wall
// clock is set.
template <typename Predicate>
bool wait_for(Predicate done, Test_control& control)
{
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    control.wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST_F(Logging, LineHoldsTimeLevelThreadAndTextBeforeTheEndMarker)
{
  Log_info() << "opened " << 3 << " files";
  Log_warning(u8"csv") << "bad row";
  // The break belongs to the text and stays ahead of the end marker; it is neither trimmed nor
  // taken as the end of the line.
  Log_error() << "ends in a break\n";
  // ASSERT, because the next statement reads the first element.
  ASSERT_EQ(captured().size(), 3u);
  auto const first = parse(captured()[0].line);
  EXPECT_EQ(first.level_name, "info---");
  EXPECT_EQ(first.thread, this_thread_text());
  EXPECT_EQ(texts(), (std::vector<std::string>{"opened 3 files", "csv: bad row", "ends in a break\n"}));
}

TEST_F(Logging, LevelDecidesWhichLinesAreWritten)
{
  using enum severity_level;
  struct Case {
    severity_level level;
    char const* name;
  };
  // The levels stand in the order in which the lines below are logged, so the expected names can
  // be compared with the captured ones as a sequence.
  constexpr Case all[] = {{fatal, "fatal--"}, {error, "error--"}, {warning, "warning"},
                          {info, "info---"},  {trace, "trace--"}, {debug, "debug--"}};
  for (auto const set : {off, fatal, warning, info, debug}) {
    SCOPED_TRACE(static_cast<int>(set));
    captured().clear();
    set_log_level(set);
    Log_fatal() << "x";
    Log_error() << "x";
    Log_warning() << "x";
    Log_info() << "x";
    Log_trace() << "x";
    Log_debug() << "x";
    std::vector<std::string> expected, got;
    for (auto const& c : all)
      if (c.level <= set) expected.push_back(c.name);
    for (auto const& c : captured()) {
      got.push_back(parse(c.line).level_name);
      EXPECT_EQ(Control::level_name(c.level), got.back());
    }
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(Control::level_name(off), "off----");
  // A value without a name throws rather than giving back some text.
  EXPECT_THROW(Control::level_name(static_cast<severity_level>(7)), std::out_of_range);
}

TEST_F(Logging, DisabledLineComposesNothingAndIsNotRevived)
{
  int writes = 0;
  set_log_level(severity_level::warning);
  {
    // Whether a line is on is settled here, when it is made. A line that is off skips its operands
    // without formatting them, so costly output costs nothing when the level is too low.
    auto line = Log_info();
    EXPECT_FALSE(line);
    set_log_level(severity_level::debug);  // too late for this line
    // The operator is applied to an rvalue, as in a chain on a temporary, so a named line has to
    // be moved.
    std::move(line) << Counted{&writes} << "more";
  }
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(captured().empty());

  // Enabled when made, but the level is lowered before the line is written.
  {
    auto line = Log_debug();
    EXPECT_TRUE(line);
    // The moved line lives on in filled until the end of the block, when the level is already back
    // at info. Its operand was formatted, hence one write, but the control then drops the debug
    // line.
    auto filled = std::move(line) << Counted{&writes};
    set_log_level(severity_level::info);
  }
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(captured().empty());
}

TEST_F(Logging, EmptyLinesEmitNothingAndAChainEmitsOnce)
{
  Log_info();
  Log_info() << "";
  // A tag alone does not make a line: with no text after it, nothing is emitted.
  Log_error(u8"tag");
  Log_info() << "a" << 'b' << 3 << std::string("d") << std::string_view("e");
  EXPECT_EQ(texts(), std::vector<std::string>{"ab3de"});
}

TEST_F(Logging, ValuesAreWrittenByTheirStreamOutput)
{
  // The byte 0xff cannot occur in UTF-8 and must pass through unchanged. In the expected text \xff
  // is that one byte, followed by the letter x.
  std::u8string const raw{u8'\xff', u8'x'};
  composer c;
  c << "composed";
  // A path is streamed in quotes with its inner quotes escaped, as the standard library does. The
  // hex manipulator lasts until dec, so 255 becomes ff while the numbers after it are decimal.
  Log_info() << std::u8string(u8"æø") << ' ' << u8"å" << ' ' << raw << ' ' << std::filesystem::path("a \"b\"") << ' '
             << std::hex << 255 << std::dec << ' ' << c << ' ' << Point{1, -2} << ' ' << -5LL << ' ' << true;
  EXPECT_EQ(texts(), std::vector<std::string>{"æø å \xffx \"a \\\"b\\\"\" ff composed (point 1, -2) -5 1"});
}

TEST(LoggingControl, WithoutFileOrSinkNothingIsOn)
{
  using enum severity_level;
  // A fresh control reports info as on. Once the level has been set, the answer also depends on
  // having somewhere to write, so without a file or sink even fatal is off.
  Control control;
  EXPECT_TRUE(control.log_level(info));  // a fresh control
  control.set_level(debug);
  EXPECT_FALSE(control.log_level(fatal));
  control.add_log_function(capture);
  EXPECT_TRUE(control.log_level(debug));
  control.remove_log_function(capture);
  EXPECT_FALSE(control.log_level(fatal));
  control.remove_log_function(capture);  // never added: only recomputes
  EXPECT_FALSE(control.log_level(fatal));
}

// A sink leaves with its holder, moved or not, and an empty holder leaves
// nothing behind.
TEST(LoggingControl, SinkIsRemovedWhenItsHolderGoes)
{
  using enum severity_level;
  // Log_sink registers with the global control, so that one is asked here, and its level is put
  // back at the end for the tests that follow.
  auto& control = logging_control::control;
  control.set_level(debug);
  { Log_sink const empty; }
  EXPECT_FALSE(control.log_level(fatal));
  {
    Log_sink first(capture);
    EXPECT_TRUE(control.log_level(debug));
    // The registration passes to second. The emptied first is destroyed after it, in reverse order
    // of declaration, and must then have nothing left to remove.
    Log_sink const second(std::move(first));
    EXPECT_TRUE(control.log_level(debug));
  }
  EXPECT_FALSE(control.log_level(fatal));
  control.set_level(info);
}

TEST(LoggingControl, LogFileIsAppendedToAndClosedWithALine)
{
  Temp_dir dir;
  auto const path = dir / "app.log";
  Control control;
  control.set_level(severity_level::info);
  // Both rounds use one file, and the append flag keeps the lines of the first. A round leaves
  // three lines: opened, the text, closed. The debug line is below the level and leaves none.
  for (char const* text : {"one", "two"}) {
    control.open_log(path, std::ios::out | std::ios::app);
    EXPECT_EQ(control.get_log_file_path(), path);
    control.log(severity_level::info, text);
    control.log(severity_level::debug, "hidden");
    control.close_log();
  }
  EXPECT_TRUE(control.get_log_file_path().empty());
  EXPECT_FALSE(control.log_level(severity_level::fatal));
  std::string const opened = "log file '" + path.string() + "' opened", closed = "logfile '" + path.string() + "' closed";
  EXPECT_EQ(texts_of_file(path), (std::vector<std::string>{opened, "one", closed, opened, "two", closed}));

  // Output only (the default mode) starts the file afresh.
  control.open_log(path, std::ios::out);
  control.close_log();
  EXPECT_EQ(texts_of_file(path), (std::vector<std::string>{opened, closed}));
}

TEST(LoggingControl, LinesFromManyThreadsNeverInterleave)
{
  Temp_dir dir;
  Control control;
  control.open_log(dir / "app.log", std::ios::out);
  constexpr int threads = 8, lines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&control, t] {
      // A thread's text is its number and 2000 copies of its own letter, long enough for writes
      // without a lock to be split. A mixed line would either fail the pattern or show up as an
      // extra key in the count, which must hold 8 + 2 = 10.
      std::string const text = std::to_string(t) + std::string(2000, static_cast<char>('a' + t));
      for (int i = 0; i < lines; ++i) control.log(severity_level::info, text);
    });
  for (auto& w : writers) w.join();
  control.close_log();

  std::map<std::string, int> count;
  for (auto const& text : texts_of_file(dir / "app.log")) ++count[text];
  EXPECT_EQ(count.size(), threads + 2u);  // the opened and closed lines
  for (int t = 0; t < threads; ++t)
    EXPECT_EQ((count[std::to_string(t) + std::string(2000, static_cast<char>('a' + t))]), lines);
}

TEST(LoggingRotation, OldFileIsNamedAfterItsDateWithoutClashing)
{
  Temp_dir dir;
  struct Case {
    char const* name;
    char const* moved_to;
  };
  // The cases share one folder, and the moved files stay in it: the second case finds the first
  // name taken and gets -1, the third gets -2. The extension is kept last, after the date.
  constexpr Case cases[] = {{"app", "app-2019-12-24"}, {"app", "app-2019-12-24-1"},
                            {"app", "app-2019-12-24-2"}, {"app.log", "app-2019-12-24.log"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.moved_to);
    Test_control control;
    control.open_log(dir / c.name, std::ios::out | std::ios::app);
    control.log(severity_level::info, "before");
    control.pretend_opened_on("2019-12-24");
    control.rotate();
    control.log(severity_level::info, "after");
    control.close_log();

    auto const old_path = (dir / c.name).string(), new_path = (dir / c.moved_to).string();
    auto const moved = texts_of_file(new_path);
    // ASSERT, because the checks below index into the moved lines.
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[1], "before");
    EXPECT_EQ(moved[2], "Closing log file '" + old_path + "' and renaming to '" + new_path + "'");
    EXPECT_EQ(texts_of_file(old_path),
              (std::vector<std::string>{"log file '" + old_path + "' opened", "Previous log file was '" + new_path + "'",
                                        "after", "logfile '" + old_path + "' closed"}));
    // Removes just the new file, so the next case opens a fresh one while the moved files remain
    // to clash with.
    std::filesystem::remove(old_path);
  }
}

TEST(LoggingRotation, ThreadMovesTheFileOnceTheUtcDateHasChanged)
{
  Temp_dir dir;
  Test_control control;
  control.open_log(dir / "app.log", std::ios::out);
  // The date is set back before the thread is started, so that the thread finds it changed as soon
  // as it looks.
  control.pretend_opened_on("2019-12-24");
  control.daily_log_rotation(true);
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(dir / "app-2019-12-24.log"); }, control));
  control.daily_log_rotation(false);
  control.close_log();
  auto const texts = texts_of_file(dir / "app.log");
  ASSERT_GE(texts.size(), 3u);
  // Second to last, since close_log adds its own line after this one.
  EXPECT_EQ(texts[texts.size() - 2], "log rotation disabled");
  // The enabled line may land before or after the move, depending on which thread comes first, so
  // both files are searched for it.
  auto const moved = read_file(dir / "app-2019-12-24.log") + read_file(dir / "app.log");
  EXPECT_NE(moved.find("] log rotation enabled[$]"), std::string::npos);
}

TEST(LoggingRotation, ThreadStopsWhenEveryNameIsTaken)
{
  Temp_dir dir;
  test_support::write_file(dir / "app-2019-12-24", "");
  // Together with the name without a number this takes 1000 names, and the search for a free one
  // has to give up.
  for (int n = 1; n <= 999; ++n) test_support::write_file(dir / ("app-2019-12-24-" + std::to_string(n)), "");
  Test_control control;
  control.open_log(dir / "app", std::ios::out);
  control.pretend_opened_on("2019-12-24");
  control.daily_log_rotation(true);
  // The brackets on both sides tie the match to the level field. The message lands in the file
  // under its first name, as nothing could be moved.
  std::string const failed = "][error--][";
  ASSERT_TRUE(wait_for([&] { return read_file(dir / "app").find(failed) != std::string::npos; }, control));
  auto const texts = texts_of_file(dir / "app");
  EXPECT_EQ(texts.back(), "log rotation disabled - thread failed: unable to find non-clashing name for '" +
                              (dir / "app-2019-12-24").string() + "'");
}

TEST(LoggingDeathTest, InternalErrorIsLoggedAtFatalLevelFirst)
{
  Temp_dir dir;
  auto const path = dir / "app.log";
  // The block runs in a child process, so neither its exit nor the changed level touches this one.
  // The parent learns what was logged from the file, and boom is looked for in the child's error
  // output.
  EXPECT_EXIT(
      {
        set_log_level(severity_level::fatal);
        open_log(path, std::ios::out);
        internal_error("boom");
      },
      testing::ExitedWithCode(1), "boom");
  std::string const text = read_file(path);
  EXPECT_NE(text.find("][fatal--]["), std::string::npos) << text;
  EXPECT_EQ(texts_of_file(path).back(), "Internal error: boom");
}
