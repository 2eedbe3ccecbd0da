#include "quorix/sentinel.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::Temp_dir;
namespace fs = std::filesystem;

namespace {

// The exit status of util-linux flock taking the lock without waiting.
int flock_tool(fs::path const& lock_file)
{
  int status = -1;
  test_support::run_command("flock -n '" + lock_file.string() + "' true", &status);
  return status;
}

// Runs `child` in a forked process and returns its exit status.
template <typename F>
int in_child(F child)
{
  pid_t const pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = child();
    } catch (...) {
    }
    ::_exit(code);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(Sentinel, ExcludesOthersUntilReleased)
{
  Temp_dir dir;
  auto const guarded = dir / "testfil";
  auto const lock_file = dir / "~testfil.lock";
  {
    Sentinel held(guarded, 1);
    EXPECT_FALSE(held.is_void());
    EXPECT_TRUE(fs::exists(lock_file));
    EXPECT_EQ(fs::file_size(lock_file), 0u);
    EXPECT_EQ(flock_tool(lock_file), 1);

    EXPECT_THROW_MSG(Sentinel(guarded, 1), Sentinel::lock_failed,
                     "Låsning af \"" + guarded.string() + "\" mislykkedes");
    std::error_code error;
    Sentinel refused(guarded, error, 1);
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_TRUE(refused.is_void());
  }
  EXPECT_FALSE(fs::exists(lock_file));
  EXPECT_EQ(flock_tool(lock_file), 0);

  std::error_code error = std::make_error_code(std::errc::io_error);
  Sentinel again(guarded, error, 1);
  EXPECT_FALSE(error);
  EXPECT_FALSE(again.is_void());
}

TEST(Sentinel, LockFileLiesBesideTheGuardedFolder)
{
  Temp_dir dir;
  fs::create_directory(dir / "3");
  Sentinel held(dir / "3", 1);
  EXPECT_TRUE(fs::exists(dir / "~3.lock"));
  // The same folder written with a closing slash is the same lock.
  EXPECT_THROW(Sentinel(dir.path() / "3" / "", 1), Sentinel::lock_failed);
}

TEST(Sentinel, MovesCarryTheLock)
{
  Temp_dir dir;
  auto const lock_a = dir / "~a.lock";
  auto const lock_b = dir / "~b.lock";

  Sentinel first(dir / "a", 1);
  Sentinel moved(std::move(first));
  EXPECT_TRUE(first.is_void());
  EXPECT_FALSE(moved.is_void());
  first = Sentinel();
  EXPECT_EQ(flock_tool(lock_a), 1);

  std::optional<Sentinel> other(Sentinel(dir / "b", 1));
  moved = std::move(*other);
  EXPECT_EQ(flock_tool(lock_b), 1);
  EXPECT_EQ(flock_tool(lock_a), 1) << "the old lock lives on in the other object";
  other.reset();
  EXPECT_EQ(flock_tool(lock_a), 0);
  EXPECT_EQ(flock_tool(lock_b), 1);
}

TEST(Sentinel, GivesUpAfterItsAttempts)
{
  Temp_dir dir;
  Sentinel held(dir / "testfil", 1);
  auto const start = std::chrono::steady_clock::now();
  EXPECT_THROW(Sentinel(dir / "testfil", 3), Sentinel::lock_failed);
  auto const waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(300 + 250));
}

TEST(Sentinel, StaleLockFileDoesNotBlock)
{
  Temp_dir dir;
  test_support::write_file(dir / "~testfil.lock", "");
  EXPECT_FALSE(Sentinel(dir / "testfil", 1).is_void());
}

TEST(Sentinel, RefusesWhatItCannotOpenSafely)
{
  Temp_dir dir;
  EXPECT_THROW(Sentinel(dir / "mangler" / "testfil", 2), Sentinel::lock_failed);

  // A planted link must not make us create or lock a file elsewhere.
  fs::create_symlink(dir / "target", dir / "~testfil.lock");
  EXPECT_THROW(Sentinel(dir / "testfil", 1), Sentinel::lock_failed);
  EXPECT_FALSE(fs::exists(dir / "target"));
}

// A folder of the lock file's name refused every start with "Låsning af
// \"…index.csv\" mislykkedes", as if another program held the index: what
// stands in the way is now named. A lock held by another is told as before.
TEST(Sentinel, WhatStandsInTheLockFilesPlaceIsNamed)
{
  Temp_dir dir;
  auto const guarded = dir / "index.csv";
  auto const lock_file = dir / "~index.csv.lock";
  std::string const failed = "Låsning af \"" + guarded.string() + "\" mislykkedes";
  struct Case {
    char const* what;
    std::function<void()> make;
    std::string message;
  };
  Case const cases[] = {
      {"a folder", [&] { fs::create_directories(lock_file / "inde i"); },
       failed + ": \"" + lock_file.string() + "\" er en folder, ikke en fil"},
      {"a link", [&] { fs::create_symlink(dir / "andet", lock_file); },
       failed + ": \"" + lock_file.string() + "\" er en genvej (et symbolsk link), ikke en fil"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_THROW_MSG(Sentinel(guarded, 2), Sentinel::lock_failed, c.message);
    fs::remove_all(lock_file);
  }
  Sentinel const held(guarded, 1);
  EXPECT_THROW_MSG(Sentinel(guarded, 1), Sentinel::lock_failed, failed);
}

TEST(Sentinel, StartedProgramsDoNotInheritTheLock)
{
  Temp_dir dir;
  Sentinel held(dir / "testfil", 1);
  auto const open_files = test_support::run_command("ls -l /proc/self/fd");
  EXPECT_EQ(open_files.find("~testfil.lock"), std::string::npos) << open_files;
}

TEST(Sentinel, DescriptorZeroHoldsALock)
{
  Temp_dir dir;
  auto const guarded = dir / "testfil";
  int const status = in_child([&] {
    ::close(0);
    {
      Sentinel held(guarded, 1);
      if (held.is_void()) return 2;
      if (flock_tool(dir / "~testfil.lock") != 1) return 3;
    }
    if (fs::exists(dir / "~testfil.lock")) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A holder removes its lock file on release. A process that had opened the
// old file just before then locked it, while another created and locked a
// new one: both went on as holders.
TEST(Sentinel, NeverTwoHoldersWhileTheFileIsReplaced)
{
  Temp_dir dir;
  auto const guarded = dir / "testfil";
  void* shared = ::mmap(nullptr, 2 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* holders = new (shared) std::atomic<int>(0);
  auto* overlaps = new (holders + 1) std::atomic<int>(0);

  std::vector<pid_t> children;
  for (int c = 0; c < 4; ++c) {
    pid_t const pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < 500; ++i) {
        std::error_code error;
        Sentinel attempt(guarded, error, 1);
        if (error) continue;
        if (holders->fetch_add(1) != 0) overlaps->fetch_add(1);
        ::usleep(50);
        holders->fetch_sub(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (auto pid : children) ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(overlaps->load(), 0);
  ::munmap(shared, 2 * sizeof(std::atomic<int>));
}
