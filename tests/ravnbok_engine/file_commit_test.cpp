#include "ravnbok_engine/file_commit.hpp"

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/md5sum.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_engine/record_damages.hpp"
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

std::string hex_of(std::string const& bytes)
{
  std::string hex;
  for (unsigned char const c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

// A record of the form written now, in the state given ('w' written, 'a'
// armed, 'd' done) and its check: every line tagged, the whole
// fingerprinted. Without the check, as records of the form were written
// before the state had one.
std::string checked_record(char state, std::vector<std::string> const& lines, bool with_check = true)
{
  std::string const nonce = "0123456789abcdef";
  auto const tag = [&](std::string const& line) {
    return MD5Sum().update(nonce).update("\t").update(line).finalize().substr(0, 8);
  };
  auto const mark = [&](char s) {
    return std::string(1, s) + (with_check ? ' ' + tag(std::string("state\t") + s) : std::string());
  };
  std::string text = "ravnbok intent 5 " + mark(state) + ' ' + nonce + '\n';
  for (auto const& line : lines) text += line + '\t' + tag(line) + '\n';
  auto as_written = text;
  as_written.replace(17, mark(state).size(), mark('w'));
  return text + "end\t" + MD5Sum().update(as_written).finalize() + '\n';
}

// A record of the fourth form, kept in place, fingerprinted whole; done,
// its heading's last character written over.
std::string in_place_record(std::vector<std::string> const& lines, bool done = false)
{
  std::string text = "ravnbok intent 4\n";
  for (auto const& line : lines) text += line + '\n';
  text += "end\t" + MD5Sum().update(text).finalize() + '\n';
  if (done) text[15] = '-';
  return text;
}

// A record of one of the first three forms, renamed into place whole.
std::string renamed_record(int form, std::vector<std::string> const& lines)
{
  std::string text = "ravnbok intent " + std::to_string(form) + '\n';
  for (auto const& line : lines) text += line + '\n';
  return text + "end\n";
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
      {"ravnbok intent 9\nend\n", "ukendt indhold"},
      {"ravnbok intent 5\nend\n", "ugyldig første linje"},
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

// A name in a record that held a NUL passed the checks of its parts (a part
// "..\0" is not ".."), and the undo was given the name up to the NUL: it
// removed a file of the folder that no change had touched, or the folder
// above the record's with everything in it. Such a name is refused, and the
// record with it, whether it proves itself whole or is of a form that
// cannot.
TEST_F(File_commit_test, ANameWithANulInARecordIsRefusedAndTouchesNothing)
{
  using namespace std::string_literals;
  auto const folder = dir_ / "1";
  fs::create_directory(folder);
  write_file(folder / "stamdata.csv", "stamdata");
  auto const record = folder / "~ny.csv.intent";
  std::string const lines[] = {
      "0\tny.csv\tstamdata.csv\0/~ny.csv.1-1.tmp\t"s,
      "0\tny.csv\t..\0/~ny.csv.1-1.tmp\t"s,
      "0\t..\0/ny.csv\t~ny.csv.1-1.tmp\t"s,
  };
  for (auto const& line : lines) {
    for (auto const& text : {"ravnbok intent 1\n" + line + "\nend\n", checked_record('a', {line})}) {
      SCOPED_TRACE(testing::PrintToString(text));
      write_file(record, text);
      auto const before = tree(dir_.path());
      EXPECT_THROW_MSG(File_commit::recover(record), std::runtime_error,
                       "En afbrudt ændring i folderen \"" + folder.string() + "\" kan ikke gøres om: \"" +
                           record.string() + "\" er beskadiget (ugyldigt filnavn)");
      EXPECT_EQ(tree(dir_.path()), before);
    }
  }
}

// A file appended to in place is cut back to the length its record holds,
// and only when its first bytes are still the old file's. Anything else is
// not what the stopped change left: the undo is refused before it changes
// any file, and names the file it cannot put back.
TEST_F(File_commit_test, AStoppedAppendIsCutBackOnlyOverTheOldBytes)
{
  struct Case {
    std::optional<std::string> on_disk;
    std::string refusal;
  };
  Case const cases[] = {
      {"gammel c og ny c", ""},
      {"gammel c og ny", ""},
      {"gammel c", ""},
      {"gammel x og ny c", "filens hidtidige indhold er ændret"},
      {"gammel", "filen er kortere end før ændringen"},
      {std::nullopt, "filen findes ikke"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.on_disk.value_or("(ingen)"));
    if (c.on_disk)
      write_file(dir_ / "c.csv", *c.on_disk);
    else
      fs::remove(dir_ / "c.csv");
    fs::rename(dir_ / "a.csv", dir_ / "~a.csv.1-2.keep");
    write_file(dir_ / "a.csv", "ny a");
    write_file(record(), checked_record('a', {"1\ta.csv\t~a.csv.1-1.tmp\t~a.csv.1-2.keep",
                                              "a\tc.csv\t8\t" + fingerprint_of("gammel c")}));
    auto const stopped = tree(dir_.path());
    if (c.refusal.empty()) {
      File_commit::recover(record());
      EXPECT_EQ(read_file(dir_ / "c.csv"), "gammel c");
      EXPECT_EQ(read_file(dir_ / "a.csv"), "gammel a");
      EXPECT_FALSE(fs::exists(record()));
    } else {
      EXPECT_THROW_MSG(File_commit::recover(record()), std::runtime_error,
                       "En afbrudt ændring i folderen \"" + dir_.path().string() + "\" kan ikke gøres om: \"" +
                           (dir_ / "c.csv").string() + "\" kan ikke sættes tilbage (" + c.refusal + ")");
      EXPECT_EQ(tree(dir_.path()), stopped);
      fs::remove(record());
      fs::rename(dir_ / "~a.csv.1-2.keep", dir_ / "a.csv");
    }
    write_file(dir_ / "c.csv", "gammel c");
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
    write_file(record(), checked_record('a', {"o\ts.csv\t" + hex_of("gammel s")}));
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

// A file replaced by a version that begins with all of its bytes grows in
// place: the same file, the new bytes written after the old ones, and no
// second name for it. A version that differs within the old bytes, or a
// file with other names, is replaced.
TEST_F(File_commit_test, AReplacementThatBeginsWithTheOldBytesGrowsTheFileInPlace)
{
  auto const inode = [&](std::string const& name) {
    struct stat status {};
    EXPECT_EQ(::stat((dir_ / name).c_str(), &status), 0);
    return status.st_ino;
  };
  struct Case {
    std::string version;
    bool linked;
    bool grown;
  };
  Case const cases[] = {
      {"gammel a og mere", false, true},
      {"gammel a", false, true},
      {"gammel b og mere", false, false},
      {"gammel", false, false},
      {"gammel a og mere", true, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.version + (c.linked ? ", linked" : ""));
    write_file(dir_ / "a.csv", "gammel a");
    if (c.linked) fs::create_hard_link(dir_ / "a.csv", dir_ / "a-kopi.csv");
    auto const before = inode("a.csv");
    File_commit change(record(), File_commit::Record::in_place);
    change.replace(dir_ / "a.csv", staged("a.csv", c.version));
    change.commit();
    EXPECT_EQ(read_file(dir_ / "a.csv"), c.version);
    EXPECT_EQ(inode("a.csv") == before, c.grown);
    if (c.linked) {
      EXPECT_EQ(read_file(dir_ / "a-kopi.csv"), "gammel a");
    }
    fs::remove(dir_ / "a-kopi.csv");
    for (auto const& [name, bytes] : tree(dir_.path())) EXPECT_FALSE(name.starts_with('~')) << name;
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
  EXPECT_TRUE(read_file(record()).starts_with("ravnbok intent 5 d "));
  File_commit::recover(record());
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_EQ(read_file(dir_ / "c.csv"), "gammel c og ny c og mere");
  EXPECT_EQ(read_file(dir_ / "s.csv"), "kort s");
}

// A book that closes removes its record only when the record proves itself
// done: one whose done mark does not check, or of an older form, stays for
// the next start to judge by the files it names.
TEST_F(File_commit_test, OnlyARecordThatProvesItselfDoneGoesAtClose)
{
  std::string const append = "a\tc.csv\t8\t" + fingerprint_of("gammel c");
  auto forged = checked_record('a', {append});
  forged[17] = 'd';
  struct Case {
    std::string name;
    std::string record;
    bool removed;
  };
  Case const cases[] = {
      {"done", checked_record('d', {append}), true},
      {"made once, done", checked_record('d', {}), true},
      {"armed", checked_record('a', {append}), false},
      {"forged to done", forged, false},
      {"done, without a check", checked_record('d', {append}, false), false},
      {"of the fourth form, done", in_place_record({append}, true), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(record(), c.record);
    File_commit::remove_if_done(record());
    EXPECT_EQ(fs::exists(record()), !c.removed);
  }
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
      if (kept) write_file(record(), checked_record('d', {}));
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

// A record of each form, its change stopped before any file changed, after
// the first had or after every one had, then damaged: the next start finds
// the files as before the change or as after it (once it has swept what the
// change staged and kept), or refuses the record and leaves every byte as it
// was. An armed record that does not check is never let go; a record that
// was never armed, torn as it was written, is let go when nothing changed.
// No file changes before the record is armed, so a record not armed never
// meets changed files. A done mark that does not check, or one of a form
// that had no check, counts only when every file shows the change made.
TEST_F(File_commit_test, ADamagedRecordLeavesTheFilesWhollyOldOrWhollyNewOrIsRefused)
{
  auto const reset = [&] {
    for (auto const& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    prepare();
    write_file(dir_ / "s.csv.checksum", fingerprint_of("gammel s"));
  };
  reset();
  auto const old = tree(dir_.path());
  std::string const replace = "1\ta.csv\t~a.csv.1-1.tmp\t~a.csv.1-2.keep";
  std::string const append = "a\tc.csv\t8\t" + fingerprint_of("gammel c");
  std::string const overwrite = "o\ts.csv\t" + hex_of("gammel s");
  std::string const sibling = "o\ts.csv.checksum\t" + hex_of(fingerprint_of("gammel s"));
  std::vector<std::string> const all_kinds = {replace, append, overwrite, sibling};
  struct Form {
    std::string name;
    std::string record;
    bool armed = false;
    bool done = false;
    // Its state carries a check.
    bool checked = false;
  };
  Form const forms[] = {
      {"1", renamed_record(1, {replace})},
      {"2", renamed_record(2, {replace, append})},
      {"3", renamed_record(3, all_kinds)},
      {"4", in_place_record({append, overwrite, sibling})},
      {"4, done", in_place_record({append, overwrite, sibling}, true), false, true},
      {"5, written", checked_record('w', all_kinds), false, false, true},
      {"5, armed", checked_record('a', all_kinds), true, false, true},
      {"5, done", checked_record('d', all_kinds), false, true, true},
      {"5 without a check, armed", checked_record('a', all_kinds, false), true},
      {"5 without a check, done", checked_record('d', all_kinds, false), false, true},
  };
  enum class Stop { nothing_changed, first_file_changed, every_file_changed };
  char const* const stop_names[] = {"nothing changed", "the first file changed", "every file changed"};
  enum class Outcome { old, made, refused, old_or_refused };
  // The change made is what every file shows once the record and what the
  // change staged and kept are gone.
  auto const made_of = [](std::map<std::string, std::string> files) {
    std::erase_if(files, [](auto const& file) { return file.first.starts_with('~'); });
    return files;
  };
  auto const expected = [](Form const& form, Stop stop, std::string const& damage, std::string const& text) {
    bool const state_damaged = damage.find("state") != std::string::npos;
    bool const whole = damage == "none" || damage == "garbage appended" || state_damaged;
    bool const marked_done = text.starts_with("ravnbok intent -") || text.starts_with("ravnbok intent 5 d");
    // Judged by what the files show: a state that does not check, or a done
    // mark that had no check.
    bool const by_files = form.checked ? state_damaged : marked_done;
    auto const made = stop == Stop::every_file_changed ? Outcome::made : Outcome::old;
    if (form.checked && marked_done && !state_damaged) return made;
    if (!whole) {
      // As the record made once, done, that holds nothing but its heading.
      if (marked_done && !form.checked && damage == "cut to its heading") return made;
      if (stop != Stop::nothing_changed || form.armed || marked_done) return Outcome::refused;
      return form.checked ? Outcome::old : Outcome::old_or_refused;
    }
    if (!by_files) return Outcome::old;
    return stop == Stop::first_file_changed ? Outcome::refused : made;
  };
  std::vector<record_damages::Damage> damages = {{"none", [](std::string text) { return text; }}};
  for (auto const& damage : record_damages::all()) damages.push_back(damage);
  for (auto const& form : forms) {
    for (auto const stop : {Stop::nothing_changed, Stop::first_file_changed, Stop::every_file_changed}) {
      if (stop != Stop::nothing_changed && form.name == "5, written") continue;
      // A record that names one file, and one done, never meets a change
      // made in part.
      if (stop == Stop::first_file_changed && (form.name == "1" || form.done)) continue;
      for (auto const& damage : damages) {
        auto const record_text = damage.apply(form.record);
        if (damage.name != "none" && record_text == form.record) continue;
        // Its state is all it has to tell a done change from one stopped
        // after every file changed: undone, it keeps the replaced file.
        if (form.name == "5 without a check, done" && damage.name == "a done state forged to armed") continue;
        SCOPED_TRACE(form.name + ", " + stop_names[static_cast<int>(stop)] + ", " + damage.name);
        reset();
        bool const replaces = form.record.find(replace) != std::string::npos;
        bool const every = stop == Stop::every_file_changed;
        // Kept by a second name before the record was written.
        if (replaces) {
          fs::create_hard_link(dir_ / "a.csv", dir_ / "~a.csv.1-2.keep");
          write_file(dir_ / "~a.csv.1-1.tmp", "ny a");
          if (stop != Stop::nothing_changed) fs::rename(dir_ / "~a.csv.1-1.tmp", dir_ / "a.csv");
          // A change done removes the kept names.
          if (every && form.done) fs::remove(dir_ / "~a.csv.1-2.keep");
        }
        if ((every || (stop == Stop::first_file_changed && !replaces)) && form.record.find(append) != std::string::npos)
          write_file(dir_ / "c.csv", "gammel c og ny c");
        if (every && form.record.find(overwrite) != std::string::npos) {
          write_file(dir_ / "s.csv", "ny s");
          write_file(dir_ / "s.csv.checksum", fingerprint_of("ny s"));
        }
        write_file(record(), record_text);
        auto const stopped = tree(dir_.path());
        std::string refusal;
        try {
          File_commit::recover(record());
          File_commit::sweep(dir_.path());
        } catch (std::runtime_error const& e) {
          refusal = e.what();
        }
        bool const refused = !refusal.empty();
        switch (expected(form, stop, damage.name, record_text)) {
        case Outcome::old:
          EXPECT_FALSE(refused) << refusal;
          EXPECT_EQ(tree(dir_.path()), old);
          break;
        case Outcome::made:
          EXPECT_FALSE(refused) << refusal;
          EXPECT_EQ(tree(dir_.path()), made_of(stopped));
          break;
        case Outcome::refused:
          EXPECT_TRUE(refused);
          EXPECT_EQ(tree(dir_.path()), stopped);
          if (refused) {
            EXPECT_EQ(read_file(record()), record_text);
          }
          break;
        case Outcome::old_or_refused:
          EXPECT_EQ(tree(dir_.path()), refused ? stopped : old);
          break;
        }
        if (refused && stop == Stop::first_file_changed && damage.name.find("state") != std::string::npos) {
          bool const reads_done = record_text[15] == '-' || record_text[17] == 'd';
          EXPECT_EQ(refusal, "En afbrudt ændring i folderen \"" + dir_.path().string() + "\" kan ikke gøres om: \"" +
                                 record().string() + "\" er beskadiget (" +
                                 (reads_done ? "markeret som færdig, men" : "ugyldig tilstand, og") +
                                 " kun nogle af filerne er ændret)");
        }
      }
    }
  }
}

// Old bytes held by a record of an older form carry no fingerprint of their
// own: they are written back only when they agree with the checksum the
// file had, which the record or the folder holds.
TEST_F(File_commit_test, OldBytesOfAnOlderRecordAreCheckedAgainstTheChecksums)
{
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string sibling_on_disk;
    bool undone;
  };
  Case const cases[] = {
      {"with the sibling's old bytes",
       {"o\ts.csv\t" + hex_of("gammel s"), "o\ts.csv.checksum\t" + hex_of(fingerprint_of("gammel s"))},
       fingerprint_of("ny s"), true},
      {"the sibling untouched", {"o\ts.csv\t" + hex_of("gammel s")}, fingerprint_of("gammel s"), true},
      {"a changed digit",
       {"o\ts.csv\t" + hex_of("gammel t"), "o\ts.csv.checksum\t" + hex_of(fingerprint_of("gammel s"))},
       fingerprint_of("ny s"), false},
      {"a changed digit in the sibling's",
       {"o\ts.csv\t" + hex_of("gammel s"), "o\ts.csv.checksum\t" + hex_of(fingerprint_of("gammel t"))},
       fingerprint_of("ny s"), false},
      {"no sibling", {"o\ts.csv\t" + hex_of("gammel s")}, "", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "s.csv", "ny s");
    if (c.sibling_on_disk.empty())
      fs::remove(dir_ / "s.csv.checksum");
    else
      write_file(dir_ / "s.csv.checksum", c.sibling_on_disk);
    write_file(record(), renamed_record(3, c.lines));
    auto const stopped = tree(dir_.path());
    if (c.undone) {
      File_commit::recover(record());
      EXPECT_EQ(read_file(dir_ / "s.csv"), "gammel s");
      EXPECT_EQ(read_file(dir_ / "s.csv.checksum"), fingerprint_of("gammel s"));
    } else {
      EXPECT_THROW(File_commit::recover(record()), std::runtime_error);
      EXPECT_EQ(tree(dir_.path()), stopped);
      fs::remove(record());
    }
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
