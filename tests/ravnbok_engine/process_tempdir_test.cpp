/*
 * Checks the per-process temporary folder, the numbered folders made inside a given folder, and
 * the scope guard. A process claims the lowest free number in a base private to its user, holds it
 * with a lock file beside the folder, and removes both at its end. Leftovers are noted at
 * construction and removed later by an explicit sweep, which must respect locks taken in between.
 * The tests therefore set up the base by hand, construct the object, and then sweep and wait.
 */
#include "ravnbok_engine/process_tempdir.hpp"

#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quorix/sentinel.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/temporary_directory.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::Scoped_env;
using test_support::Temp_dir;

// Every test gets a system temporary folder of its own.
class Process_tempdir_test : public testing::Test {
protected:
  // Must stay the first member: TMPDIR and the expected base are both built from its path.
  Temp_dir tmp_;
  Scoped_env tmpdir_{"TMPDIR", tmp_.path().string()};
  // Unset so that the base falls under TMPDIR; when this variable is set, the base is made there
  // instead.
  Scoped_env runtime_{"XDG_RUNTIME_DIR", std::nullopt};
  fs::path base_ = tmp_ / ("ravnbok-" + std::to_string(::geteuid()));
};

// Uses lstat so that a symbolic link would be described itself and not through its target.
struct stat stat_of(fs::path const& path)
{
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

TEST_F(Process_tempdir_test, ClaimsFolderZeroInPrivateBaseHoldsItsLockAndRemovesItAtTheEnd)
{
  // Declared outside the block so that the path can be checked after the object has gone.
  fs::path folder;
  {
    Process_tempdir tempdir(u8"ravnbok-temp-");
    folder = Process_tempdir::get();
    EXPECT_EQ(folder, base_ / "ravnbok-temp-0");
    EXPECT_TRUE(fs::is_directory(folder));
    auto const base = stat_of(base_);
    EXPECT_EQ(base.st_mode & 0777, 0700u);
    EXPECT_EQ(base.st_uid, ::geteuid());
    EXPECT_EQ(stat_of(folder).st_mode & 0777, 0700u);

    int status = 0;
    // With -n flock gives up at once when the lock is taken, so a non-zero status means that the
    // lock is held.
    test_support::run_command("flock -n " + (base_ / "~ravnbok-temp-0.lock").string() + " true", &status);
    EXPECT_NE(status, 0) << "the lock file is not held";

    auto const sub = Process_tempdir::make_subdir();
    EXPECT_EQ(sub.parent_path(), folder);
    EXPECT_EQ(sub.filename().string().size(), 36u);
    EXPECT_TRUE(fs::is_directory(sub));
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(base_ / "~ravnbok-temp-0.lock"));
  // The path is still known after the object has gone, although the folder is not there any more.
  EXPECT_EQ(Process_tempdir::get(), folder);
}

TEST_F(Process_tempdir_test, SweepRemovesOnlyUnlockedFoldersItRecognises)
{
  fs::create_directory(base_);
  fs::permissions(base_, fs::perms::owner_all, fs::perm_options::replace);
  // A running process's folder, held by its lock.
  fs::create_directory(base_ / "ravnbok-temp-0");
  Sentinel running(base_ / "ravnbok-temp-0", 1);
  // Left by a crash: a folder and a stray file.
  fs::create_directory(base_ / "ravnbok-temp-1");
  test_support::write_file(base_ / "ravnbok-temp-1" / "faktura.pdf", "%PDF-");
  test_support::write_file(base_ / "ravnbok-temp-7", "");
  // Names this program never gives.
  fs::create_directory(base_ / "ravnbok-temp-x");
  fs::create_directory(base_ / "andet");

  Process_tempdir tempdir(u8"ravnbok-temp-");

  // The start does not wait for the sweep: a number is given out only once
  // its old folder is gone.
  EXPECT_EQ(Process_tempdir::get(), base_ / "ravnbok-temp-2");
  EXPECT_TRUE(fs::is_empty(Process_tempdir::get()));
  tempdir.sweep();
  // The sweep runs apart from the caller; without this wait the checks below could look too early.
  tempdir.wait_for_sweep();
  EXPECT_FALSE(fs::exists(base_ / "ravnbok-temp-1"));
  EXPECT_FALSE(fs::exists(base_ / "ravnbok-temp-7"));
  for (auto const* kept : {"ravnbok-temp-0", "ravnbok-temp-x", "andet"})
    EXPECT_TRUE(fs::exists(base_ / kept)) << kept;
}

// A start lists a leftover, another start sweeps it away, and a third
// program claims its number and works in it before the first one's sweep:
// that folder is the third program's now, held by its lock.
TEST_F(Process_tempdir_test, ALeftoverWhoseNumberIsClaimedBeforeTheSweepKeepsItsNewOwnersFolder)
{
  fs::create_directory(base_);
  fs::permissions(base_, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(base_ / "ravnbok-temp-0");
  // Folder 0 exists at this moment, so it is noted as a leftover and this object takes number 1.
  Process_tempdir tempdir(u8"ravnbok-temp-");
  ASSERT_EQ(Process_tempdir::get(), base_ / "ravnbok-temp-1");
  // Plays the part of the other start's sweep and makes number 0 free again.
  fs::remove_all(base_ / "ravnbok-temp-0");

  // `ready` brings the child's answer to the parent, and `go` keeps the child inside its block,
  // with its folder and lock alive, until the parent has swept and looked.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t const other = ::fork();
  ASSERT_NE(other, -1);
  // The child leaves by _exit, so it does not run the destructor of the `tempdir` it inherited,
  // which would remove the parent's folder. Its own object sits in an inner block so that it is
  // destroyed before that exit.
  if (other == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    {
      Process_tempdir own(u8"ravnbok-temp-");
      test_support::write_file(Process_tempdir::get() / "kladdebilag.csv", "x");
      // A failed expectation in the child would not reach the parent's test result, so the outcome
      // is sent as a letter.
      char const claimed = Process_tempdir::get() == base_ / "ravnbok-temp-0" ? 'y' : 'n';
      char answer = 0;
      if (::write(ready[1], &claimed, 1) != 1 || ::read(go[0], &answer, 1) != 1) ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  // The parent has closed its own write end, so if the child dies early this read returns 0 and
  // does not wait forever.
  char claimed = 0;
  ASSERT_EQ(::read(ready[0], &claimed, 1), 1);
  EXPECT_EQ(claimed, 'y') << "the other program took another number";

  tempdir.sweep();
  tempdir.wait_for_sweep();
  EXPECT_TRUE(fs::exists(base_ / "ravnbok-temp-0" / "kladdebilag.csv")) << "the live folder was swept";

  // Releases the child. Only after waitpid has returned is it certain that the child's clean-up
  // has run, so the folder is checked after that.
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(base_ / "ravnbok-temp-0")) << "its owner removes it at its end";
  ::close(ready[0]);
  ::close(go[1]);
}

// The program runs on for hours after its sweep: the child that removed the
// leftovers once stayed as "[rm] <defunct>" until the program ended.
TEST_F(Process_tempdir_test, TheSweepsChildIsReapedAsItEnds)
{
  fs::create_directory(base_);
  fs::permissions(base_, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(base_ / "ravnbok-temp-1");
  test_support::write_file(base_ / "ravnbok-temp-1" / "faktura.pdf", "%PDF-");

  Process_tempdir tempdir(u8"ravnbok-temp-");
  tempdir.sweep();
  // The test polls and does not call wait_for_sweep, so the reaping is seen to happen without the
  // caller asking for it.
  EXPECT_TRUE(test_support::eventually([&] { return !fs::exists(base_ / "ravnbok-temp-1"); }));
  EXPECT_TRUE(test_support::eventually([] { return test_support::unreaped_children().empty(); }));
}

TEST_F(Process_tempdir_test, SweepLeavesAnotherUsersFolderAlone)
{
  // Only root may give a folder to another user, so the test is skipped for everyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a folder away";
  fs::create_directory(base_);
  fs::create_directory(base_ / "ravnbok-temp-0");
  ASSERT_EQ(::chown((base_ / "ravnbok-temp-0").c_str(), 65534, 65534), 0);

  Process_tempdir tempdir(u8"ravnbok-temp-");

  EXPECT_TRUE(fs::exists(base_ / "ravnbok-temp-0"));
  // The other user's folder keeps number 0 occupied, and the claim moves on to 1.
  EXPECT_EQ(Process_tempdir::get(), base_ / "ravnbok-temp-1");
}

TEST_F(Process_tempdir_test, BaseThatIsNotSafelyOursIsRefused)
{
  // A link planted in the shared folder must not lead our files elsewhere.
  Temp_dir elsewhere;
  // The target belongs to the same user and is a real folder, so the refusal is due to the link
  // itself.
  fs::create_directory_symlink(elsewhere.path(), base_);
  EXPECT_THROW_MSG(Process_tempdir::private_base(), std::runtime_error,
                   "Ravnbok kunne ikke oprette en privat mappe til midlertidige filer: \"" + base_.string() +
                       "\" tilhører en anden bruger eller er ikke en mappe");

  Temp_dir runtime;
  // Now the base is made under the runtime folder, and the link left in TMPDIR does no harm.
  Scoped_env xdg("XDG_RUNTIME_DIR", runtime.path().string());
  EXPECT_EQ(Process_tempdir::private_base(), runtime / "ravnbok");
  EXPECT_EQ(stat_of(runtime / "ravnbok").st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(Process_tempdir_test, OwnBaseWithLooseModeIsTightened)
{
  fs::create_directory(base_);
  // The base belongs to this user, so mode 0777 is brought down to 0700 and not refused.
  fs::permissions(base_, fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(Process_tempdir::private_base(), base_);
  EXPECT_EQ(stat_of(base_).st_mode & 0777, 0700u);
}

TEST_F(Process_tempdir_test, NumberedFoldersCountFromOneAndGoWithTheirObject)
{
  // An optional, so that the first folder can be ended while the second is still in use.
  std::optional<temporary_directory> first(std::in_place, tmp_.path(), "unpack");
  temporary_directory second(tmp_.path(), "unpack");
  EXPECT_EQ(first->get_path(), tmp_ / "unpack1");
  EXPECT_EQ(second.get_path(), tmp_ / "unpack2");
  test_support::write_file(first->get_path() / "bog.csv", "x");
  first.reset();
  EXPECT_FALSE(fs::exists(tmp_ / "unpack1"));
  // The lowest free number is taken again, although 2 is still in use.
  temporary_directory third(tmp_.path(), "unpack");
  EXPECT_EQ(third.get_path(), tmp_ / "unpack1");

  // The form without a parent folder puts its folder in the process's own, so that must have been
  // claimed first.
  Process_tempdir tempdir(u8"ravnbok-temp-");
  temporary_directory inside("print");
  EXPECT_EQ(inside.get_path(), Process_tempdir::get() / "print1");
}

TEST(On_scope_exit, RunsOnceOnUnwindingAndSwallowsWhatItThrows)
{
  int runs = 0;
  try {
    // The guard runs while the exception unwinds the block, and the count shows that it ran
    // exactly once.
    On_scope_exit count([&] { ++runs; });
    throw std::runtime_error("fejl");
  } catch (std::runtime_error const&) {
  }
  EXPECT_EQ(runs, 1);
  // An exception that left a destructor would end the program, so the guard must keep it in. An
  // empty function is accepted too.
  EXPECT_NO_THROW({ On_scope_exit thrower([] { throw std::runtime_error("fejl"); }); });
  EXPECT_NO_THROW({ On_scope_exit empty(nullptr); });
}

}  // namespace
}  // namespace quorix
