/*
 * Checks the fixed platform names, the opening of files in the desktop's own program, and the
 * console and command-line adapters, which change nothing here. Opening is tested first with a
 * replaced launcher and then with the real one, where PATH decides which xdg-open is found, if
 * any.
 */
#include "quorix/platform.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "quorix/version_information.hpp"
#include "quorix/winutf8.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

fs::path last_opened;
void remember(fs::path const& path, quorix::opener_failure const&) { last_opened = path; }

using test_support::eventually;

TEST(Platform, NamesAreFixed)
{
  EXPECT_EQ(quorix::platform(), "Linux");
  EXPECT_EQ(std::u8string(quorix::Version_information::internal_name()), u8"Ravnbok");
}

TEST(Os_open_file, HandsTheLauncherAnAbsolutePath)
{
  auto const previous = quorix::set_file_launcher(remember);
  quorix::os_open_file("bilag/kvittering æøå.pdf");
  // The old launcher goes back before the check, because the tests below need the real one.
  quorix::set_file_launcher(previous);
  EXPECT_EQ(last_opened, fs::current_path() / "bilag/kvittering æøå.pdf");
}

// The opener gets the path as one argument, with no shell in between, and is
// reaped once it ends.
TEST(Os_open_file, StartsTheDesktopOpenerWithoutAShell)
{
  test_support::Temp_dir dir;
  fs::create_directory(dir / "bin");
  auto const report = dir / "report";
  // The script writes its process id, its argument count and its first argument, one per line. It
  // writes to a temporary name and renames it, so the report exists only once it is complete and
  // the wait below can't lead to reading half of it.
  test_support::write_file(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$$\" \"$#\" \"$1\" > '" +
                                                    report.string() + ".tmp'\nmv '" + report.string() +
                                                    ".tmp' '" + report.string() + "'\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  // The test's folder comes first, so its xdg-open wins over an installed one; the system folders
  // stay because the script calls mv.
  test_support::Scoped_env path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");

  // A shell would split this name at the blanks and the semicolon and run the touch commands,
  // leaving a file named pwned. It holds no newline, so one getline reads it whole.
  auto const file = dir / "a \"b\" $(touch pwned) `touch pwned`; c\\d.pdf";
  quorix::os_open_file(file);

  ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
  std::ifstream in(report);
  std::string pid, count, argument;
  std::getline(in, pid);
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, file.string());
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  // An ended child keeps its /proc entry until its parent has waited for it, so the entry's
  // disappearance shows the reaping.
  EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + pid); })) << "opener " << pid << " not reaped";
}

// Help and voucher files must not fail to open in silence: without an
// opener on PATH the throwing form says so, the plain form only logs.
TEST(Os_open_file, AnOpenerThatCannotStartIsReportedByTheThrowingForm)
{
  test_support::Temp_dir dir;
  // The folder is empty, so no xdg-open is found even on a machine that has one.
  test_support::Scoped_env path("PATH", dir.path().string());
  EXPECT_THROW_MSG(quorix::os_open_file_or_throw("/hjælp/Ravnbok.html"), std::runtime_error,
                   "Filen \"/hjælp/Ravnbok.html\" kunne ikke vises:\nProgrammet \"xdg-open\", der åbner filer i "
                   "deres program, findes ikke på maskinen");
  EXPECT_NO_THROW(quorix::os_open_file("/hjælp/Ravnbok.html"));
}

}  // namespace

namespace {

TEST(Winutf8, AdaptersLeaveStreamsAndCommandLineAlone)
{
  char program[] = "ravnbok";
  char option[] = "--log";
  char* arguments[] = {program, option, nullptr};
  int count = 2;
  char** vector = arguments;
  quorix::winutf8::windows_console_utf8_converter console{&std::cout, &std::cerr};
  quorix::winutf8::windows_utf8_command_line command_line(&count, &vector);
  EXPECT_EQ(count, 2);
  // This compares pointers: the caller's own array must still be in place, not an equal copy.
  EXPECT_EQ(vector, arguments);
  EXPECT_STREQ(vector[1], "--log");
}

}  // namespace
