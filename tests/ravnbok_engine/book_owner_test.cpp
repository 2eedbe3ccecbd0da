/*
 * Checks who may hold a book folder and what is left when the hold ends, by way of
 * Ravnbok_user_files on a fresh temporary folder. A new or opened book comes as a Book_owner,
 * whose lifetime is the lifetime of the lock, so the scopes and moves below decide when a book is
 * free again. The locks are looked at from outside too, with the flock command on files such as
 * ~1.lock for folder 1. The last tests write a book's files by hand to set up backup stamps and a
 * half-done folder change.
 */
#include "ravnbok_engine/book_owner.hpp"

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ravnbok_engine/all_books_lock.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_command;
using test_support::Temp_dir;
using test_support::write_file;

class Book_owner_test : public testing::Test {
protected:
  std::string lock_error(fs::path const& guarded) { return "Låsning af \"" + guarded.string() + "\" mislykkedes"; }
  // Whether util-linux flock could take the lock file now.
  bool flock_free(std::string const& lock_file)
  {
    // With -n flock gives up at once instead of waiting, and exits non-zero when the lock is held.
    // It creates a missing lock file, so a test that the file is gone must not come after this
    // call.
    int status = 0;
    run_command("flock -n '" + (dir_ / lock_file).string() + "' true", &status);
    return status == 0;
  }
  std::string index_text() { return read_file(dir_ / "index.csv"); }

  // Declared before user_files_, which is built from its path and must be destroyed first.
  Temp_dir dir_;
  Ravnbok_user_files user_files_{dir_.path(), u8"Ravnbok version 1.0", u8"Ravnbok 1.0"};
};

TEST_F(Book_owner_test, UncommittedFolderGoesWithItsOwnerCommittedOneStays)
{
  // The returned owner is a temporary: it ends with this statement, uncommitted, and takes the
  // folder and its lock file along.
  user_files_.new_book_folder(u8"Opgivet");
  EXPECT_FALSE(fs::exists(dir_ / "1"));
  EXPECT_FALSE(user_files_.book_exists(u8"Opgivet"));
  EXPECT_FALSE(fs::exists(dir_ / "~1.lock"));

  std::optional<Book_owner> kept;
  {
    // Number 1 is given out again, since the abandoned book left no trace.
    auto owner = user_files_.new_book_folder(u8"Ny bog");
    kept.emplace(std::move(owner));
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "1")) << "the moved-from owner removed the folder";
  kept->commit();
  kept.reset();
  EXPECT_TRUE(fs::is_directory(dir_ / "1"));
  EXPECT_TRUE(user_files_.book_exists(u8"Ny bog"));
  EXPECT_TRUE(flock_free("~1.lock"));
}

TEST_F(Book_owner_test, MoveAssignmentEndsTheTargetsEarlierHoldWithTheSource)
{
  // The temporary owner lets go here, so that get_book can lock A on the next line.
  user_files_.new_book_folder(u8"A").commit();
  auto a = user_files_.get_book(u8"A");
  auto b = user_files_.new_book_folder(u8"B");
  // The target gives up B, whose uncommitted folder 2 goes, and takes over the lock on folder 1.
  // The emptied source must not release that lock when it ends.
  b = std::move(a);
  EXPECT_EQ(b.get_book_name(), u8"A");
  EXPECT_FALSE(flock_free("~1.lock"));
  { Book_owner ending = std::move(a); }
  EXPECT_FALSE(fs::exists(dir_ / "2")) << "B was never committed";
  EXPECT_FALSE(flock_free("~1.lock"));
}

TEST_F(Book_owner_test, BookHeldInTheSameProcessIsRefused)
{
  user_files_.new_book_folder(u8"A").commit();
  auto open = user_files_.get_book(u8"A");
  EXPECT_THROW_MSG(user_files_.get_book(u8"A"), Sentinel::lock_failed, lock_error(dir_ / "1"));
}

TEST_F(Book_owner_test, BookHeldByAnotherProcessIsRefusedAndFlockAgrees)
{
  user_files_.new_book_folder(u8"A").commit();
  // The child writes to ready once it holds the book and then waits on done, so the parent's
  // checks run while the lock is surely held.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stays 1 unless the book was opened and both bytes went through. Leaving by _exit keeps the
    // child from running the rest of the test or the fixture's destructors.
    int status = 1;
    try {
      Ravnbok_user_files other(dir_.path(), u8"Ravnbok version 1.0", u8"Ravnbok 1.0");
      auto owner = other.get_book(u8"A");
      char c = 1;
      if (::write(ready[1], &c, 1) == 1 && ::read(done[0], &c, 1) == 1) status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char c = 0;
  // With the parent's own write end closed, a child that fails gives end of file here instead of a
  // wait without end.
  ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other process could not open the book";

  EXPECT_THROW_MSG(user_files_.get_book(u8"A"), Sentinel::lock_failed, lock_error(dir_ / "1"));
  EXPECT_FALSE(flock_free("~1.lock"));
  // A refused removal must leave the index as it was, not drop the row of a folder that stays.
  auto const index_before = index_text();
  EXPECT_THROW_MSG(user_files_.remove_book_folder(u8"A"), Sentinel::lock_failed, lock_error(dir_ / "1"));
  EXPECT_TRUE(fs::is_directory(dir_ / "1"));
  EXPECT_EQ(index_text(), index_before);
  EXPECT_TRUE(flock_free("~index.csv.lock")) << "the index stays locked after a refusal";

  ASSERT_EQ(::write(done[1], &c, 1), 1);
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(ready[0]);
  ::close(done[1]);

  auto owner = user_files_.get_book(u8"A");
  EXPECT_FALSE(flock_free("~1.lock"));
}

TEST_F(Book_owner_test, AllBooksLockIsAllOrNothing)
{
  {
    // The index is locked even when there are no books to lock.
    Ravnbok_user_files::All_books_lock none(&user_files_);
    EXPECT_TRUE(none.index_rows().empty());
    EXPECT_FALSE(flock_free("~index.csv.lock"));
  }
  for (auto const* name : {u8"A", u8"B", u8"C"}) user_files_.new_book_folder(name).commit();
  {
    Ravnbok_user_files::All_books_lock all(&user_files_);
    EXPECT_EQ(all.index_rows().size(), 3u);
    EXPECT_FALSE(flock_free("~3.lock"));
  }
  auto const open = user_files_.get_book(u8"B");
  // One busy book makes the constructor throw, and the index, A and C must then be free again.
  EXPECT_THROW_MSG(Ravnbok_user_files::All_books_lock{&user_files_}, std::runtime_error,
                   "Regnskabet \"B\"\nkunne ikke låses - regnskabet er i brug");
  EXPECT_TRUE(flock_free("~index.csv.lock"));
  EXPECT_TRUE(flock_free("~1.lock"));
  EXPECT_NO_THROW(user_files_.get_book(u8"C"));
}

// A stamp that records the book's identity tells a change in the very
// second of the backup; before, the times alone counted such a change as
// backed up. An older stamp without it counts that second as changed.
TEST_F(Book_owner_test, ChangedSinceLastBackupComparesTheIdentityOrElseTheTwoStamps)
{
  user_files_.new_book_folder(u8"A").commit();
  auto owner = user_files_.get_book(u8"A");
  struct Case {
    std::string backup;
    std::string backed_up_uuid;
    bool changed;
  };
  // The book was last updated at 10:00:00 with identity u2. A backup on 2 March with u1 still
  // counts as changed, as the identity outweighs the later time; without an identity, 10:00:00 is
  // changed and 10:00:01 is not.
  Case const cases[] = {
      {"", "", true},
      {"", "u2", true},
      {"2024-03-01T10:00:00", "u2", false},
      {"2024-03-01T10:00:00", "u1", true},
      {"2024-03-02T00:00:00", "u1", true},
      {"2024-03-01T10:00:00", "", true},
      {"2024-03-01T09:59:59", "", true},
      {"2024-03-01T10:00:01", "", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.backup + " " + c.backed_up_uuid);
    std::string text = "\"Regnskabsnavn\";\"A\"\n\"Senest opdateret\";\"2024-03-01T10:00:00\"\n\"uuid2\";\"u2\"\n";
    if (!c.backup.empty()) text += "\"Senest sikkerhedskopieret\";\"" + c.backup + "\"\n";
    if (!c.backed_up_uuid.empty()) text += "\"uuid4\";\"" + c.backed_up_uuid + "\"\n";
    write_file(owner.get_metadata_path(), text);
    // The file was written by hand, so its fingerprint must be brought up to the new bytes.
    file_fingerprint::update_fingerprint_file(owner.get_metadata_path());
    EXPECT_EQ(owner.book_changed_since_last_backup(), c.changed);
  }
}


// A change of a whole book folder (an upgrade, a restore over the book)
// stopped with the new folder in place and the old one kept aside. The next
// start's clean-up of the user folder passes over a book in use; whoever
// locks the book first puts the old folder back and removes what the
// change left, the lock of its staged folder included.
TEST_F(Book_owner_test, AStoppedChangeOfTheWholeFolderIsUndoneByWhoeverLocksTheBookFirst)
{
  // The old folder must be moved aside before its name can be used again. The staged ~1.9-1.tmp is
  // absent because it now stands as folder 1; only its lock is left.
  auto const stopped = [this] {
    fs::rename(dir_ / "1", dir_ / "~1.9-2.keep");
    fs::create_directory(dir_ / "1");
    write_file(dir_ / "1" / "stamdata.csv", "ny");
    write_file(dir_ / "~1.9-3.tmp", "halvt skrevet");
    write_file(dir_ / "~~1.9-1.tmp.lock", "");
    write_file(dir_ / "~1.intent", "ravnbok intent 1\n1\t1\t~1.9-1.tmp\t~1.9-2.keep\nend\n");
  };
  auto const names = [this] {
    std::set<std::string> all;
    for (auto const& entry : fs::directory_iterator(dir_.path())) all.insert(entry.path().filename().string());
    return all;
  };
  user_files_.new_book_folder(u8"A").commit();
  write_file(dir_ / "1" / "stamdata.csv", "gammel");
  std::set<std::string> const book = {"1", "index.csv", "index.csv.checksum"};

  stopped();
  {
    Sentinel const in_use(dir_ / "1", 1);
    // Taken while the lock is held, so that the lock's own file is in both lists.
    auto const with_stop = names();
    Ravnbok_user_files const next_start(dir_.path(), u8"Ravnbok version 1.0", u8"Ravnbok 1.0");
    EXPECT_EQ(names(), with_stop);
  }
  {
    auto const owner = user_files_.get_book(u8"A");
    EXPECT_EQ(read_file(dir_ / "1" / "stamdata.csv"), "gammel");
  }
  auto left = names();
  // Erased from the list if there, as locking the book need not remove it.
  left.erase("~~1.9-1.tmp.lock");
  EXPECT_EQ(left, book) << "a lock file is only the user folder's to remove";

  fs::remove(dir_ / "~~1.9-1.tmp.lock");
  stopped();
  // Nobody holds the book this time, so the start itself undoes the change and removes the staged
  // folder's lock too.
  Ravnbok_user_files const next_start(dir_.path(), u8"Ravnbok version 1.0", u8"Ravnbok 1.0");
  EXPECT_EQ(read_file(dir_ / "1" / "stamdata.csv"), "gammel");
  EXPECT_EQ(names(), book);
}

}  // namespace
}  // namespace quorix
