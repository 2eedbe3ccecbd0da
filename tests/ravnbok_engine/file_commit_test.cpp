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
// armed, 'd' done): every line tagged, the whole fingerprinted.
std::string checked_record(char state, std::vector<std::string> const& lines)
{
  std::string const nonce = "0123456789abcdef";
  std::string text = std::string("ravnbok intent 5 ") + state + ' ' + nonce + '\n';
  for (auto const& line : lines)
    text += line + '\t' + MD5Sum().update(nonce).update("\t").update(line).finalize().substr(0, 8) + '\n';
  auto as_written = text;
  as_written[17] = 'w';
  return text + "end\t" + MD5Sum().update(as_written).finalize() + '\n';
}

// A record of the fourth form, kept in place, fingerprinted whole.
std::string in_place_record(std::vector<std::string> const& lines)
{
  std::string text = "ravnbok intent 4\n";
  for (auto const& line : lines) text += line + '\n';
  return text + "end\t" + MD5Sum().update(text).finalize() + '\n';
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

// A record of each form, its change stopped before any file changed or
// after every one had, then damaged: the next start finds the files as
// before the change (once it has swept what the change staged), or refuses
// the record and leaves every byte as it was. An armed record that does not
// check is never let go; a record that was never armed, torn as it was
// written, is let go when nothing changed. No file changes before the
// record is armed, so a record not armed never meets changed files.
TEST_F(File_commit_test, ADamagedRecordIsUndoneWhollyOrRefusedWithNothingChanged)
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
  struct Form {
    std::string name;
    std::string record;
    bool armed;
  };
  Form const forms[] = {
      {"1", renamed_record(1, {replace}), false},
      {"2", renamed_record(2, {replace, append}), false},
      {"3", renamed_record(3, {replace, append, overwrite, sibling}), false},
      {"4", in_place_record({append, overwrite, sibling}), false},
      {"5, armed", checked_record('a', {replace, append, overwrite, sibling}), true},
      {"5, written", checked_record('w', {replace, append, overwrite, sibling}), false},
  };
  std::vector<record_damages::Damage> damages = {{"none", [](std::string text) { return text; }}};
  for (auto const& damage : record_damages::all()) damages.push_back(damage);
  for (auto const& form : forms) {
    for (bool const files_changed : {false, true}) {
      if (files_changed && form.name == "5, written") continue;
      for (auto const& damage : damages) {
        auto const record_text = damage.apply(form.record);
        if (damage.name != "none" && record_text == form.record) continue;
        SCOPED_TRACE(form.name + (files_changed ? ", files changed, " : ", nothing changed, ") + damage.name);
        reset();
        // Kept by a second name before the record was written.
        if (form.record.find(replace) != std::string::npos) {
          fs::create_hard_link(dir_ / "a.csv", dir_ / "~a.csv.1-2.keep");
          write_file(dir_ / "~a.csv.1-1.tmp", "ny a");
          if (files_changed) fs::rename(dir_ / "~a.csv.1-1.tmp", dir_ / "a.csv");
        }
        if (files_changed && form.record.find(append) != std::string::npos)
          write_file(dir_ / "c.csv", "gammel c og ny c");
        if (files_changed && form.record.find(overwrite) != std::string::npos) {
          write_file(dir_ / "s.csv", "ny s");
          write_file(dir_ / "s.csv.checksum", fingerprint_of("ny s"));
        }
        write_file(record(), record_text);
        auto const stopped = tree(dir_.path());
        bool refused = false;
        try {
          File_commit::recover(record());
          File_commit::sweep(dir_.path());
        } catch (std::runtime_error const&) {
          refused = true;
        }
        EXPECT_EQ(tree(dir_.path()), refused ? stopped : old);
        if (damage.name == "none" || damage.name == "garbage appended") {
          EXPECT_FALSE(refused);
        } else if (files_changed) {
          EXPECT_TRUE(refused);
        } else if (form.armed) {
          EXPECT_TRUE(refused);
        } else if (form.name == "5, written") {
          EXPECT_FALSE(refused);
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
