#include "ravnbok_engine/file_commit.hpp"

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "quorix/md5sum.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using book_folders::tree;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;

// The salted fingerprint of the bytes, as a checksum sibling holds it.
std::string fingerprint_of(std::string const& bytes)
{
  return MD5Sum().update(file_checksum_salt).update(bytes).finalize();
}

// A folder with a file to replace, a file to remove, a folder to remove, a
// folder to replace, a file to append to and a small file to write over.
class File_commit_test : public testing::Test {
protected:
  File_commit_test() { prepare(); }

  void prepare()
  {
    write_file(dir_ / "a.csv", "gammel a");
    write_file(dir_ / "b.csv", "gammel b");
    fs::create_directory(dir_ / "7");
    write_file(dir_ / "7" / "stamdata.csv", "bog 7");
    fs::create_directory(dir_ / "8");
    write_file(dir_ / "8" / "stamdata.csv", "bog 8");
    write_file(dir_ / "c.csv", "gammel c");
    write_file(dir_ / "s.csv", "gammel s");
  }

  // The file as this process wrote it last: its identity and digest.
  Known_file known(std::string const& name) const
  {
    struct stat status {};
    EXPECT_EQ(::stat((dir_ / name).c_str(), &status), 0);
    Known_file file;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.digest.update(file_checksum_salt).update(read_file(dir_ / name));
    return file;
  }

  fs::path staged(std::string const& name, std::string const& bytes)
  {
    auto const path = File_commit::staging_name(dir_ / name);
    write_file(path, bytes);
    return path;
  }

  // Replaces a.csv, makes "ny.csv", removes b.csv and the folder 7,
  // replaces the folder 8, appends to c.csv, writes over s.csv and writes
  // "t.csv", which is not there to write over.
  void stage(File_commit& change)
  {
    change.append(dir_ / "c.csv", known("c.csv"), " og ny c");
    change.overwrite(dir_ / "s.csv", "ny s, længere");
    change.overwrite(dir_ / "t.csv", "ny t");
    change.replace(dir_ / "a.csv", staged("a.csv", "ny a"));
    change.replace(dir_ / "ny.csv", staged("ny.csv", "helt ny"));
    change.remove(dir_ / "b.csv");
    change.remove(dir_ / "7");
    auto const folder = File_commit::staging_name(dir_ / "8");
    fs::create_directory(folder);
    write_file(folder / "stamdata.csv", "ny bog 8");
    change.replace(dir_ / "8", folder);
  }

  static std::map<std::string, std::string> made()
  {
    return {{"8", "<folder>"},
            {"8/stamdata.csv", "ny bog 8"},
            {"a.csv", "ny a"},
            {"c.csv", "gammel c og ny c"},
            {"ny.csv", "helt ny"},
            {"s.csv", "ny s, længere"},
            {"t.csv", "ny t"}};
  }

  fs::path record() const { return dir_ / "~a.csv.intent"; }

  Temp_dir dir_;
};

TEST_F(File_commit_test, ACommitMakesEveryChangeAndLeavesNothingElse)
{
  File_commit change(record());
  stage(change);
  change.commit();
  EXPECT_EQ(tree(dir_.path()), made());
  EXPECT_FALSE(fs::exists(record()));
}

// A step that fails, anywhere from the first kept file to the removal of
// the record, leaves every file as it was.
TEST_F(File_commit_test, AFailingStepUndoesTheWholeChange)
{
  auto const before = tree(dir_.path());
  int calls = 0;
  {
    File_commit change(record());
    stage(change);
    system_calls::scoped_fault_hook count([&](system_calls::call) { return ++calls, 0; });
    change.commit();
  }
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    for (auto const& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    prepare();
    bool failed = false;
    {
      File_commit change(record());
      stage(change);
      system_calls::scoped_fault_hook fail([n, seen = 0](system_calls::call) mutable { return ++seen == n ? EIO : 0; });
      try {
        change.commit();
      } catch (std::runtime_error const&) {
        failed = true;
      }
    }
    EXPECT_EQ(tree(dir_.path()), failed ? before : made());
  }
}

// The record of a change stopped after every step but the last: a.csv and
// the tab-named file replaced, ny.csv made, b.csv and folder 7 set aside,
// folder 8 replaced; a folder is not renamed over another, so the new 8
// steps aside first.
TEST_F(File_commit_test, AStoppedChangeIsUndoneFromItsRecord)
{
  auto const before = tree(dir_.path());
  write_file(dir_ / "tab\tnavn.csv", "gammel tab");
  auto const with_tab = tree(dir_.path());
  fs::rename(dir_ / "a.csv", dir_ / "~a.csv.1-2.keep");
  write_file(dir_ / "a.csv", "ny a");
  fs::rename(dir_ / "tab\tnavn.csv", dir_ / "~tab\tnavn.csv.1-6.keep");
  write_file(dir_ / "tab\tnavn.csv", "ny tab");
  write_file(dir_ / "ny.csv", "helt ny");
  fs::rename(dir_ / "b.csv", dir_ / "~b.csv.1-4.keep");
  fs::rename(dir_ / "7", dir_ / "~7.1-5.keep");
  fs::rename(dir_ / "8", dir_ / "~8.1-9.keep");
  fs::create_directory(dir_ / "8");
  write_file(dir_ / "8" / "stamdata.csv", "ny bog 8");
  write_file(record(), "ravnbok intent 1\n"
                       "1\ta.csv\t~a.csv.1-1.tmp\t~a.csv.1-2.keep\n"
                       "1\ttab\\tnavn.csv\t~tab\\tnavn.csv.1-7.tmp\t~tab\\tnavn.csv.1-6.keep\n"
                       "0\tny.csv\t~ny.csv.1-3.tmp\t\n"
                       "1\tb.csv\t\t~b.csv.1-4.keep\n"
                       "1\t7\t\t~7.1-5.keep\n"
                       "1\t8\t~8.1-8.tmp\t~8.1-9.keep\n"
                       "end\n");
  File_commit::recover(record());
  EXPECT_EQ(tree(dir_.path()), with_tab);
  fs::remove(dir_ / "tab\tnavn.csv");
  EXPECT_EQ(tree(dir_.path()), before);

  // A later commit undoes a record it finds before it begins.
  write_file(dir_ / "ny.csv", "helt ny");
  write_file(record(), "ravnbok intent 1\n0\tny.csv\t~ny.csv.1-9.tmp\t\nend\n");
  File_commit change(record());
  change.replace(dir_ / "a.csv", staged("a.csv", "ny a"));
  change.commit();
  EXPECT_EQ(read_file(dir_ / "a.csv"), "ny a");
  EXPECT_FALSE(fs::exists(dir_ / "ny.csv"));
  EXPECT_FALSE(fs::exists(record()));
}

// A record that cannot be trusted is left as it is, and so is every file:
// a damaged one, or one that names files outside its own folder.
TEST_F(File_commit_test, ARecordThatCannotBeTrustedIsRefusedAndTouchesNothing)
{
  struct Case {
    std::string record;
    std::string why;
  };
  Case const cases[] = {
      {"ravnbok intent 1\n0\ta.csv\t\t\n", "ufuldstændig fil"},
      {"ravnbok intent 5\nend\n", "ukendt indhold"},
      // Files written over belong to the third form only, their old bytes in hex.
      {"ravnbok intent 2\no\ts.csv\t67\nend\n", "ugyldig linje"},
      {"ravnbok intent 3\no\ts.csv\t6\nend\n", "ugyldig linje"},
      {"ravnbok intent 3\no\ts.csv\tgammel\nend\n", "ugyldig linje"},
      {"ravnbok intent 3\no\t../s.csv\t67\nend\n", "ugyldigt filnavn"},
      // Appends belong to the second form only, with a length and a fingerprint.
      {"ravnbok intent 1\na\tc.csv\t8\t" + fingerprint_of("gammel c") + "\nend\n", "ugyldig linje"},
      {"ravnbok intent 2\na\tc.csv\t-8\t" + fingerprint_of("gammel c") + "\nend\n", "ugyldig linje"},
      {"ravnbok intent 2\na\tc.csv\t8\tgammel c\nend\n", "ugyldig linje"},
      {"ravnbok intent 2\na\t../c.csv\t8\t" + fingerprint_of("gammel c") + "\nend\n", "ugyldigt filnavn"},
      {"ravnbok intent 1\n0\ta.csv\t\nend\n", "ugyldig linje"},
      {"ravnbok intent 1\n1\ta.csv\t\t\nend\n", "ugyldig linje"},
      {"ravnbok intent 1\n0\t../a.csv\t\t\nend\n", "ugyldigt filnavn"},
      {"ravnbok intent 1\n0\t/etc/passwd\t\t\nend\n", "ugyldigt filnavn"},
      {"ravnbok intent 1\n1\tb.csv\t\ta.csv\nend\n", "ugyldigt filnavn"},
      {"ravnbok intent 1\n0\ta\\q.csv\t\t\nend\n", "ukendt tegn"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.record);
    write_file(record(), c.record);
    auto const before = tree(dir_.path());
    EXPECT_THROW_MSG(File_commit::recover(record()), std::runtime_error,
                     "En afbrudt ændring i folderen \"" + dir_.path().string() + "\" kan ikke gøres om: \"" +
                         record().string() + "\" er beskadiget (" + c.why + ")");
    EXPECT_EQ(tree(dir_.path()), before);
  }
}

// A file appended to in place is cut back to the length its record holds,
// and only when its first bytes are still the old file's: anything else is
// not what the stopped change left, and nothing is touched.
TEST_F(File_commit_test, AStoppedAppendIsCutBackOnlyOverTheOldBytes)
{
  struct Case {
    std::string on_disk;
    bool undone;
  };
  Case const cases[] = {
      {"gammel c og ny c", true},
      {"gammel c og ny", true},
      {"gammel c", true},
      {"gammel x og ny c", false},
      {"gammel", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.on_disk);
    write_file(dir_ / "c.csv", c.on_disk);
    fs::rename(dir_ / "a.csv", dir_ / "~a.csv.1-2.keep");
    write_file(dir_ / "a.csv", "ny a");
    write_file(record(), "ravnbok intent 2\n"
                         "1\ta.csv\t~a.csv.1-1.tmp\t~a.csv.1-2.keep\n"
                         "a\tc.csv\t8\t" + fingerprint_of("gammel c") + "\n"
                         "end\n");
    if (c.undone) {
      File_commit::recover(record());
      EXPECT_EQ(read_file(dir_ / "c.csv"), "gammel c");
      EXPECT_EQ(read_file(dir_ / "a.csv"), "gammel a");
      EXPECT_FALSE(fs::exists(record()));
    } else {
      EXPECT_THROW(File_commit::recover(record()), std::runtime_error);
      EXPECT_EQ(tree(dir_.path()).at("c.csv"), c.on_disk);
      EXPECT_TRUE(fs::exists(record()));
      fs::remove(record());
      fs::remove(dir_ / "~a.csv.1-2.keep");
    }
    write_file(dir_ / "a.csv", "gammel a");
  }
}

// The file appended to must be the one the bytes were made for: a file put
// there since, or grown, is not written to and the change is not made.
TEST_F(File_commit_test, AnAppendToAFileChangedSinceIsRefused)
{
  auto const old = known("c.csv");
  write_file(dir_ / "c.csv", "gammel c, ændret");
  auto const before = tree(dir_.path());
  File_commit change(record());
  change.replace(dir_ / "a.csv", staged("a.csv", "ny a"));
  change.append(dir_ / "c.csv", old, " og ny c");
  EXPECT_THROW(change.commit(), std::runtime_error);
  EXPECT_EQ(tree(dir_.path()), before);
}

// A file written over in place gets its old bytes back from the record,
// whatever the stopped change left of the new ones.
TEST_F(File_commit_test, AStoppedOverwriteGetsTheOldBytesBack)
{
  for (std::string const on_disk : {"ny s, længere", "ny s", "", "gammel s"}) {
    SCOPED_TRACE(on_disk);
    write_file(dir_ / "s.csv", on_disk);
    write_file(record(), "ravnbok intent 3\no\ts.csv\t67616d6d656c2073\nend\n");
    File_commit::recover(record());
    EXPECT_EQ(read_file(dir_ / "s.csv"), "gammel s");
    EXPECT_FALSE(fs::exists(record()));
  }
}

// Written over in place, the file holds the new bytes and nothing of the
// old ones after them, whether the new are shorter, as long or longer.
TEST_F(File_commit_test, AnOverwriteLeavesExactlyTheNewBytes)
{
  for (std::string const bytes : {"ny", "ny s 123", "ny s, noget længere"}) {
    SCOPED_TRACE(bytes);
    write_file(dir_ / "s.csv", "gammel s");
    File_commit change(record());
    change.overwrite(dir_ / "s.csv", bytes);
    change.commit();
    EXPECT_EQ(read_file(dir_ / "s.csv"), bytes);
  }
}

// A copy made by links keeps the old bytes: such a file is replaced.
TEST_F(File_commit_test, AFileWithOtherNamesIsReplacedNotWrittenOver)
{
  fs::create_hard_link(dir_ / "s.csv", dir_ / "s-kopi.csv");
  File_commit change(record());
  change.overwrite(dir_ / "s.csv", "ny s");
  change.commit();
  EXPECT_EQ(read_file(dir_ / "s.csv"), "ny s");
  EXPECT_EQ(read_file(dir_ / "s-kopi.csv"), "gammel s");
}

// A change that only appends and writes over keeps its record in place: the
// same file, written over by each change and marked done at its end, which
// undoes nothing. Outside a change, recover() lets a done record go.
TEST_F(File_commit_test, ARecordKeptInPlaceIsWrittenOverAndUndoesNothingOnceDone)
{
  auto const change = [&](std::string const& appended, std::string const& written) {
    File_commit commit(record(), File_commit::Record::in_place);
    commit.append(dir_ / "c.csv", known("c.csv"), appended);
    commit.overwrite(dir_ / "s.csv", written);
    commit.commit();
  };
  auto const inode = [&] {
    struct stat status {};
    EXPECT_EQ(::stat(record().c_str(), &status), 0);
    return status.st_ino;
  };
  change(" og ny c", "ny s, en hel del længere end den gamle");
  auto const first = inode();
  change(" og mere", "kort s");
  EXPECT_EQ(inode(), first);
  EXPECT_TRUE(read_file(record()).starts_with("ravnbok intent -\n"));
  File_commit::recover(record());
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_EQ(read_file(dir_ / "c.csv"), "gammel c og ny c og mere");
  EXPECT_EQ(read_file(dir_ / "s.csv"), "kort s");
}

// A step that fails anywhere leaves the files as they were, whether the
// record was made for the change (and so goes with it) or kept from one
// before.
TEST_F(File_commit_test, AFailingStepOfAChangeInPlaceUndoesIt)
{
  for (bool const kept : {false, true}) {
    SCOPED_TRACE(kept);
    auto const change = [&](system_calls::fault_hook hook) {
      File_commit commit(record(), File_commit::Record::in_place);
      commit.append(dir_ / "c.csv", known("c.csv"), " og ny c");
      commit.overwrite(dir_ / "s.csv", "ny s");
      system_calls::scoped_fault_hook const faults(std::move(hook));
      commit.commit();
    };
    auto const reset = [&] {
      for (auto const& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
      prepare();
      if (kept) write_file(record(), "ravnbok intent -\nend\n");
    };
    reset();
    int calls = 0;
    change([&](system_calls::call) { return ++calls, 0; });
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      reset();
      auto const before = tree(dir_.path());
      bool failed = false;
      try {
        change([n, seen = 0](system_calls::call) mutable { return ++seen == n ? EIO : 0; });
      } catch (std::runtime_error const&) {
        failed = true;
      }
      EXPECT_TRUE(failed);
      // A record that is not done would show here.
      EXPECT_EQ(tree(dir_.path()), before);
      EXPECT_TRUE(kept || !fs::exists(record()));
    }
  }
}

// Found by the next start: a record kept in place undoes its change only
// when it is whole, up to its fingerprinted end; what follows that end is
// left of a longer record before it. One torn in its writing was never on
// disk whole, and no file was touched after it.
TEST_F(File_commit_test, AStoppedChangeInPlaceIsUndoneOnlyFromAWholeRecord)
{
  std::string const lines = "ravnbok intent 4\na\tc.csv\t8\t" + fingerprint_of("gammel c") + "\no\ts.csv\t" +
                            "67616d6d656c2073" + "\n";
  auto const ended = [&](std::string const& body) {
    return body + "end\t" + MD5Sum().update(body).finalize() + "\n";
  };
  struct Case {
    std::string record;
    bool undone;
  };
  Case const cases[] = {
      {ended(lines), true},
      {ended(lines) + "rester af en længere post\nend\t0123\n", true},
      {ended(lines).substr(0, ended(lines).size() - 5), false},
      {lines + "end\t" + std::string(32, '0') + "\n", false},
      {"ravnbok intent -" + ended(lines).substr(16), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.record);
    write_file(dir_ / "c.csv", "gammel c og ny c");
    write_file(dir_ / "s.csv", "ny s");
    write_file(record(), c.record);
    File_commit::recover(record());
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(read_file(dir_ / "c.csv"), c.undone ? "gammel c" : "gammel c og ny c");
    EXPECT_EQ(read_file(dir_ / "s.csv"), c.undone ? "gammel s" : "ny s");
  }
}

TEST_F(File_commit_test, SweepingRemovesOnlyStagedAndKeptFilesWithThePrefix)
{
  for (auto const* name : {"~index.csv.1-1.tmp", "~index.csv.checksum.1-2.keep", "~index.csv.intent.1-3.tmp",
                           "~indstillinger.csv.1-4.tmp", "~index.csv.lock", "~7.1-5.keep"})
    write_file(dir_ / name, "x");
  EXPECT_EQ(File_commit::sweep(dir_.path(), "index.csv."), 3);
  EXPECT_EQ(tree(dir_.path()), (std::map<std::string, std::string>{{"7", "<folder>"},
                                                                  {"7/stamdata.csv", "bog 7"},
                                                                  {"8", "<folder>"},
                                                                  {"8/stamdata.csv", "bog 8"},
                                                                  {"a.csv", "gammel a"},
                                                                  {"b.csv", "gammel b"},
                                                                  {"c.csv", "gammel c"},
                                                                  {"s.csv", "gammel s"},
                                                                  {"~7.1-5.keep", "x"},
                                                                  {"~index.csv.lock", "x"},
                                                                  {"~indstillinger.csv.1-4.tmp", "x"}}));
}

}  // namespace
}  // namespace quorix
