/*
 * Checks backup archives from unpacking to restoring, on real files in a temporary folder. The
 * path is the same throughout: books are made in the user folder and written to an archive, an
 * Unpacked_ object lays the archive out under the process's temporary folder, and restore_book or
 * restore_system brings that copy into the user folder. The unpacked folder lasts only as long as
 * its object, so the object has to outlive the restore that reads it. Tests of refused, failed or
 * cancelled restores take a snapshot with user_folder() first and compare against it afterwards,
 * so a lock or half-made folder left behind shows up too.
 */
#include "ravnbok_engine/restore.hpp"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/backups.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using book_folders::tree;
using test_support::read_file;
using test_support::Scoped_env;
using test_support::write_file;

// The two members at the end set up where archives are unpacked; the helpers make an archive,
// quote a path as the error messages do, and turn the state of the user folder into values that
// can be compared.
class Restore_test : public book_folders::User_folder_test {
protected:
  fs::path backup_of(std::u8string const& name)
  {
    auto const target = dir_ / (u8string_to_string(name) + ".ravbak");
    user_files_.backup_book(user_files_.get_book(name), target, true);
    return target;
  }
  std::string quoted(fs::path const& path) { return '"' + path.string() + '"'; }
  std::u8string names_in_index()
  {
    // Gives number=name pairs in index order, each followed by a space, so two books read "1=Ravn
    // 2=Andet " and an expected text must end with that space too.
    std::u8string names;
    for (auto const& row : user_files_.get_index()) names += row.folder_name() + u8"=" + row.book_name + u8" ";
    return names;
  }
  // What the user folder holds, the index with its rows included.
  std::map<std::string, std::string> user_folder() { return tree(user_dir_); }

  // The initialiser creates the folder before TMPDIR names it. It can use dir_ because the base
  // class is constructed before the members of this one.
  Scoped_env tmpdir_{"TMPDIR", [this] {
                       fs::create_directory(dir_ / "tmp");
                       return (dir_ / "tmp").string();
                     }()};
  // Has to stay declared after tmpdir_: members are initialised in declaration order, so TMPDIR
  // already points into the test's own folder here, and on destruction this goes first.
  Process_tempdir process_tempdir_{u8"ravnbok-temp-"};
};

TEST_F(Restore_test, BookBackupWithOrWithoutPreambleUnpacksToTheBookAndRestoresAsANewBook)
{
  auto const folder = make_real_book(u8"Ravn");
  auto const archive = backup_of(u8"Ravn");
  auto const archived = tree(folder);
  // Cutting off the first 128 bytes removes the preamble and leaves the bare tar archive, which
  // has to unpack to the same files.
  write_file(dir_ / "plain.tar", read_file(archive).substr(128));

  // Declared outside the block so that the path is still known once both unpacked objects are gone
  // and the folder can be checked to have gone with them.
  fs::path unpack_folder;
  {
    Unpacked_Ravnbok_backup const with(archive);
    Unpacked_Ravnbok_backup const without(dir_ / "plain.tar");
    unpack_folder = with.get_book_folder();
    EXPECT_EQ(unpack_folder.parent_path(), Process_tempdir::get());
    EXPECT_EQ(unpack_folder.filename().string().substr(0, 6), "unpack");
    EXPECT_EQ(tree(with.get_book_folder()), archived);
    EXPECT_EQ(tree(without.get_book_folder()), archived);

    // The restore below passes false and so refuses a name already in use; the book has to go
    // first. Its number is free again, which is why the index ends as "1=Ravn ".
    user_files_.remove_book_folder(u8"Ravn");
    auto const restored = restore_book(user_files_, general_, temporary_, with.get_book_folder(), false);
    EXPECT_EQ(restored.get_book_name(), u8"Ravn");
    EXPECT_TRUE(restored.changed());
    auto const restored_folder = restored.cget_owner().get_book_folder();
    // The restore adds a line of its own to the journal, so the restored tree is not byte for byte
    // the archived one. Only the chart of accounts is compared whole.
    EXPECT_NE(read_file(Book_paths(restored_folder).journal()).find("Indlæst fra sikkerhedskopi"), std::string::npos);
    EXPECT_EQ(read_file(Book_paths(restored_folder).layout()), archived.at("kontoplan.csv"));
  }
  EXPECT_FALSE(fs::exists(unpack_folder));
  EXPECT_EQ(names_in_index(), u8"1=Ravn ");
}

// Files that stopped changes leave (staged, kept, intent records, the mark
// of a folder being made) are no part of a book: seen in use, they were
// archived and restored with the book.
TEST_F(Restore_test, FilesOfStoppedChangesNeitherEnterABackupNorComeOutOfARestore)
{
  auto const folder = make_real_book(u8"Ravn");
  // Read before the stray files are written, so it holds just what belongs to the book.
  auto const book = tree(folder);
  std::vector<fs::path> const left = {folder / "~kontoplan.csv.4711-1.tmp", folder / "~posteringer.csv.4711-2.keep",
                                      folder / "bilag" / "~bilag 0001-1 kvittering.pdf.4711-3.tmp"};
  for (auto const& path : left) write_file(path, "halvt skrevet");
  auto const archive = backup_of(u8"Ravn");
  Unpacked_Ravnbok_backup const unpacked(archive);
  auto archived = tree(unpacked.get_book_folder());
  // The tree to compare with was read before the backup was made, and stamdata.csv and its
  // checksum are taken out of both sides. The first test reads its tree after the backup and can
  // compare every file.
  archived.erase("stamdata.csv");
  archived.erase("stamdata.csv.checksum");
  auto expected = book;
  expected.erase("stamdata.csv");
  expected.erase("stamdata.csv.checksum");
  EXPECT_EQ(archived, expected);

  // As a backup made by an earlier program may hold them.
  for (auto const* name : {"~kontoplan.csv.4711-1.tmp", "~stamdata.csv.intent", "~ny"})
    write_file(unpacked.get_book_folder() / name, "halvt skrevet");
  user_files_.remove_book_folder(u8"Ravn");
  auto const restored = restore_book(user_files_, general_, temporary_, unpacked.get_book_folder(), false);
  for (auto const& [name, content] : tree(restored.cget_owner().get_book_folder()))
    EXPECT_NE(fs::path(name).filename().string().front(), '~') << name;
}

TEST_F(Restore_test, BookRestoredOverAnExistingOneReplacesItOnlyOnceItIsReadAndVerified)
{
  make_real_book(u8"Ravn");
  make_real_book(u8"Andet");
  Unpacked_Ravnbok_backup const unpacked(backup_of(u8"Ravn"));
  {
    // The current book moves on after the backup.
    Book book(user_files_, general_, temporary_, std::u8string(u8"Ravn"));
    // Makes the current book differ from the backup; otherwise a restore that wrongly replaced it
    // could look like one that left it alone. The book is closed at the end of the block, before
    // the snapshot is taken.
    book.add_journal_comment(u8"efter kopien", Transaction_or_invoice_number());
  }
  auto const before = user_folder();

  {
    // Keeps the book locked during the call. Overwriting is allowed here, so the lock is what
    // stops the restore; in the next call the lock is gone and the name alone stops it.
    auto const open = user_files_.get_book(u8"Ravn");
    EXPECT_THROW(restore_book(user_files_, general_, temporary_, unpacked.get_book_folder(), true),
                 Sentinel::lock_failed);
  }
  EXPECT_THROW_MSG(restore_book(user_files_, general_, temporary_, unpacked.get_book_folder(), false),
                   std::runtime_error, "Et regnskab med navn\n\"Ravn\"\n findes allerede");
  EXPECT_EQ(user_folder(), before);

  // A damaged copy is unpacked, copied and refused by the reader; the old
  // book is then back where it was, byte for byte.
  temporary_directory const damaged(dir_.path(), "damaged");
  // Works on a second copy, because the undamaged one is restored further down.
  fs::copy(unpacked.get_book_folder(), damaged.get_path(), fs::copy_options::recursive);
  auto const chart = Book_paths(damaged.get_path()).layout();
  write_file(chart, read_file(chart) + "9999;Ny konto;i\n");
  try {
    restore_book(user_files_, general_, temporary_, damaged.get_path(), true);
    ADD_FAILURE() << "the damaged book was restored";
  } catch (std::runtime_error const& e) {
    // rfind with position 0 can match only at the very start, so this tests how the message begins
    // and leaves the rest of it open.
    EXPECT_EQ(std::string(e.what()).rfind("Fejl ved læsning af fil med kontoplan, ", 0), 0u) << e.what();
  }
  EXPECT_EQ(user_folder(), before);

  {
    auto const restored = restore_book(user_files_, general_, temporary_, unpacked.get_book_folder(), true);
    EXPECT_EQ(restored.get_book_name(), u8"Ravn");
    EXPECT_EQ(names_in_index(), u8"1=Ravn 2=Andet ");
    EXPECT_EQ(read_file(user_dir_ / "1" / "kontoplan.csv"), read_file(Book_paths(unpacked.get_book_folder()).layout()));
    // The comment was written after the backup, so finding it here would mean that the old journal
    // had survived the restore.
    EXPECT_EQ(read_file(user_dir_ / "1" / "posteringer.csv").find("efter kopien"), std::string::npos);
    std::set<std::string> top;
    for (auto const& entry : fs::directory_iterator(user_dir_)) top.insert(entry.path().filename().string());
    // Lists only the top level, where a folder set aside during the exchange would show. The lock
    // file belongs there because the restored book is still open in this block.
    EXPECT_EQ(top, (std::set<std::string>{"1", "2", "index.csv", "index.csv.checksum", "~1.lock"}));
  }
  // A book whose folder is lost is what a restore is for.
  fs::remove_all(user_dir_ / "1");
  EXPECT_EQ(restore_book(user_files_, general_, temporary_, unpacked.get_book_folder(), true).get_book_name(),
            u8"Ravn");
  EXPECT_EQ(names_in_index(), u8"1=Ravn 2=Andet ");
}

// One ustar entry as any tar writer may make it: a header and its padded data.
std::string ustar_entry(std::string const& name, char type, std::string const& data = "", std::string const& link = "")
{
  // Starting from zero bytes gives every shorter field its terminator. put checks no length: a
  // name or link may be at most 100 bytes, or it runs into the field after it.
  std::string header(512, '\0');
  auto const put = [&](std::size_t at, std::string const& field) { field.copy(&header[at], field.size()); };
  put(0, name);
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  char octal[16];
  // Eleven octal digits and the terminator fill the 12-byte size field; "evil" with its 4 bytes
  // gives 00000000004.
  std::snprintf(octal, sizeof octal, "%011o", static_cast<unsigned>(data.size()));
  put(124, octal);
  put(136, "00000000000");
  // The checksum is defined as if its own eight bytes were spaces, so they must be in place before
  // the bytes are added up.
  put(148, "        ");
  header[156] = type;
  put(157, link);
  put(257, "ustar");
  put(263, "00");
  unsigned sum = 0;
  // Summed as unsigned char, since a plain char may be negative for bytes above 127. The largest
  // possible sum, 512 * 255 = 130560, is 377000 in octal and still fits the six digits.
  for (unsigned char c : header) sum += c;
  std::snprintf(octal, sizeof octal, "%06o", sum);
  put(148, octal);
  // The field ends as six digits, a zero byte and the last of the spaces put there before.
  header[154] = '\0';
  // Data is padded to whole 512-byte blocks: 4 bytes get 508 more. The outer remainder makes the
  // padding 0, not 512, when the data is empty or fills its blocks exactly.
  return header + data + std::string((512 - data.size() % 512) % 512, '\0');
}

// Archives come from outside: a name that climbs out of the unpack folder,
// an absolute one, or a link must never put anything outside it.
TEST_F(Restore_test, ArchiveWithNamesOutsideTheFolderOrLinksWritesNothingOutside)
{
  auto const make = [&](std::string const& name, std::string const& entries) {
    // Two zero blocks of 512 bytes mark the end of a tar archive.
    write_file(dir_ / name, entries + std::string(1024, '\0'));
    return dir_ / name;
  };
  auto const outside = dir_ / "outside";
  fs::create_directory(outside);
  struct Case {
    char const* what;
    fs::path archive;
  };
  // Type '0' is a regular file, '1' a hard link and '2' a symbolic link. The symbolic link case
  // needs both its entries: the first makes bilag point outside, the second would write through
  // it.
  Case const cases[] = {
      {"climbing name",
       make("climb.ravbak", ustar_entry("stamdata.csv", '0', "x") + ustar_entry("../../../../outside/evil", '0', "evil"))},
      {"absolute name", make("absolute.ravbak", ustar_entry((outside / "evil").string(), '0', "evil"))},
      {"symbolic link", make("symlink.ravbak", ustar_entry("bilag", '2', "", outside.string()) +
                                                   ustar_entry("bilag/evil", '0', "evil"))},
      {"hard link", make("hardlink.ravbak", ustar_entry("evil", '1', "", (outside / "target").string()))},
  };
  // Gives the hard link something real to point at, and a known content that must be unchanged
  // after each case.
  write_file(outside / "target", "outside");
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Unpacked_Ravnbok_backup const unpacked(c.archive);
      ADD_FAILURE() << "unpacked";
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Fejl under behandling af filen " + quoted(c.archive) + ": ", 0), 0u)
          << e.what();
    }
    EXPECT_THROW(Unpacked_Ravnbok_system_backup{c.archive}, std::runtime_error);
    EXPECT_EQ(tree(outside), (std::map<std::string, std::string>{{"target", "outside"}}));
    // A destructor does not run for an object whose constructor threw, so the constructor itself
    // has to remove the folder it had begun to fill.
    EXPECT_TRUE(fs::is_empty(Process_tempdir::get())) << "an unpack folder was left behind";
  }
  // A name may climb to somewhere other than the outside folder, so the whole test folder is
  // searched.
  for (auto const& entry : fs::recursive_directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename(), "evil") << entry.path();
}

TEST_F(Restore_test, SystemBackupOfFoldersTwoFiveAndNineRestoresAsOneTwoAndThreeWithEveryByte)
{
  // Nine books with six removed leave folders 2, 5 and 9, so the numbering in the archive has
  // gaps.
  for (int i = 1; i <= 9; ++i) make_real_book(string_to_u8string("Bog " + std::to_string(i)));
  for (int i : {1, 3, 4, 6, 7, 8}) user_files_.remove_book_folder(string_to_u8string("Bog " + std::to_string(i)));
  // Opening a book of an older file version upgrades it; checking one must
  // not, or it would not come back as it was archived.
  auto metadata = get_fingerprint_protected_metadata(Book_paths(user_dir_ / "9").metadata());
  metadata.set_file_layout_version(3);
  save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(user_dir_ / "9").metadata());
  auto const archive = dir_ / "alt.ravsysbak";
  user_files_.backup_system(archive, nullptr, {});
  std::map<std::string, std::map<std::string, std::string>> archived;
  for (auto const* number : {"2", "5", "9"}) archived[number] = tree(user_dir_ / number);

  // The user's books meanwhile: one of the old ones gone, two new ones.
  user_files_.remove_book_folder(u8"Bog 5");
  make_real_book(u8"Ny bog");
  make_real_book(u8"Æblerne");
  // Settings changed after the backup belong to the user and not to the books; the restore must
  // leave the file as it is now.
  user_files_.set_zoom_factor(non_negative_double(1.2, non_negative_double()));
  auto const settings = read_file(user_dir_ / "indstillinger.csv");

  Unpacked_Ravnbok_system_backup const unpacked(archive);
  EXPECT_EQ(unpacked.get_book_names(), (std::vector<std::u8string>{u8"Bog 2", u8"Bog 5", u8"Bog 9"}));
  EXPECT_EQ(unpacked.get_book_folder(u8"Bog 9"), unpacked.get_user_files_folder() / "9");
  EXPECT_THROW_MSG(unpacked.get_book_folder(u8"Bog 1"), std::runtime_error, "Kunne ikke finde regnskabet \"Bog 1\"");

  user_files_.restore_system(unpacked.get_user_files_folder());
  // Numbers are given anew without gaps, in the order of the archived index: 2 becomes 1, 5
  // becomes 2 and 9 becomes 3.
  EXPECT_EQ(names_in_index(), u8"1=Bog 2 2=Bog 5 3=Bog 9 ");
  EXPECT_EQ(tree(user_dir_ / "1"), archived["2"]);
  EXPECT_EQ(tree(user_dir_ / "2"), archived["5"]);
  EXPECT_EQ(tree(user_dir_ / "3"), archived["9"]);
  EXPECT_EQ(read_file(user_dir_ / "indstillinger.csv"), settings);
  std::set<std::string> top;
  for (auto const& entry : fs::directory_iterator(user_dir_)) top.insert(entry.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"1", "2", "3", "index.csv", "index.csv.checksum", "indstillinger.csv",
                                          "indstillinger.csv.checksum"}));
  // Opened only after the trees are compared, because opening the book of the older file version
  // upgrades it.
  for (std::u8string const name : {u8"Bog 2", u8"Bog 5", u8"Bog 9"})
    EXPECT_NO_THROW(Book(user_files_, general_, temporary_, name));
}

TEST_F(Restore_test, SystemRestoreLeavesTheCurrentBooksAsTheyWereWhenAnythingFails)
{
  make_real_book(u8"A");
  make_real_book(u8"B");
  auto const archive = dir_ / "alt.ravsysbak";
  user_files_.backup_system(archive, nullptr, {});
  user_files_.remove_book_folder(u8"A");
  user_files_.remove_book_folder(u8"B");
  make_real_book(u8"X");
  make_real_book(u8"Y");
  auto const before = user_folder();

  Unpacked_Ravnbok_system_backup const unpacked(archive);
  {
    auto const open = user_files_.get_book(u8"Y");
    EXPECT_THROW_MSG(user_files_.restore_system(unpacked.get_user_files_folder()), std::runtime_error,
                     "Regnskabet \"Y\"\nkunne ikke låses - regnskabet er i brug");
  }
  EXPECT_EQ(user_folder(), before);

  // Every step that can fail once the current books are moved aside: the
  // new index is written last, and its failure undoes every move.
  {
    // The hook's answer is the error the call fails with, and 0 lets it go ahead. Every rename
    // fails here, and the error expected is the one for the index.
    system_calls::scoped_fault_hook const hook([](system_calls::call c) { return c == system_calls::call::rename ? EIO : 0; });
    EXPECT_THROW_MSG(user_files_.restore_system(unpacked.get_user_files_folder()), std::runtime_error,
                     "Fejl under skrivning af indexfil " + quoted(user_dir_ / "index.csv") +
                         ": I/O-fejl på disken");
  }
  EXPECT_EQ(user_folder(), before);

  // Folder 2 of the backup is book B. From here on this unpacked copy is damaged, so no later step
  // may count on restoring it.
  auto const chart = Book_paths(unpacked.get_user_files_folder() / "2").layout();
  write_file(chart, read_file(chart) + "9999;Ny konto;i\n");
  try {
    user_files_.restore_system(unpacked.get_user_files_folder());
    ADD_FAILURE() << "a damaged book was restored";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Regnskabet \"B\" i sikkerhedskopien kan ikke indlæses:\n"
                                          "Fejl ved læsning af fil med kontoplan, ",
                                          0),
              0u)
        << e.what();
  }
  EXPECT_EQ(user_folder(), before);

  auto const book_backup = dir_ / "x.ravbak";
  // Made with false, and the comparison at the end of the test requires that this backup changes
  // nothing in the user folder.
  user_files_.backup_book(user_files_.get_book(u8"X"), book_backup, false);
  auto const no_index = "Sikkerhedskopien indeholder ikke filen index.csv - det er ikke en systemsikkerhedskopi";
  EXPECT_THROW_MSG(Unpacked_Ravnbok_system_backup{book_backup}, std::runtime_error, no_index);
  // A single book's folder holds no index.csv, so restore_system must refuse it with the same
  // message as the unpacking does.
  EXPECT_THROW_MSG(user_files_.restore_system(unpacked.get_user_files_folder() / "1"),
                   std::runtime_error, no_index);
  EXPECT_EQ(user_folder(), before);
}

TEST_F(Restore_test, RestoresWaitForABookBusyForAMoment)
{
  make_real_book(u8"A");
  auto const archive = dir_ / "alt.ravsysbak";
  user_files_.backup_system(archive, nullptr, {});
  Unpacked_Ravnbok_backup const book(backup_of(u8"A"));
  Unpacked_Ravnbok_system_backup const system(archive);
  {
    // Named so that it lasts through the restore. Unlike a book held open during the whole call,
    // which ends in a failed lock, one that is soon released only delays the restore.
    auto const busy = busy_for_a_moment(u8"A");
    EXPECT_NO_THROW(restore_book(user_files_, general_, temporary_, book.get_book_folder(), true));
  }
  {
    auto const busy = busy_for_a_moment(u8"A");
    EXPECT_NO_THROW(user_files_.restore_system(system.get_user_files_folder()));
  }
  EXPECT_EQ(names_in_index(), u8"1=A ");
}

// A restore is stopped through its cancel flag when the display is lost. A
// flag set at any moment before the change that puts the restored books in
// place stops it with nothing changed: the user folder as it was, byte for
// byte, with no lock or scratch left; set later, the restore is whole.
TEST_F(Restore_test, ARestoreCancelledAtAnyMomentChangesNothingOrEndsWhole)
{
  make_real_book(u8"Ravn");
  auto const system_archive = dir_ / "alt.ravsysbak";
  user_files_.backup_system(system_archive, nullptr, {});
  Unpacked_Ravnbok_backup const book(backup_of(u8"Ravn"));
  Unpacked_Ravnbok_system_backup const system(system_archive);
  // Made after the system backup, so restoring every book removes it again, while restoring one
  // book leaves it in place.
  make_real_book(u8"Andet");
  auto const only_the_unpacked = [&] {
    for (auto const& entry : fs::directory_iterator(Process_tempdir::get()))
      if (entry.path() != book.get_book_folder() && entry.path() != system.get_user_files_folder()) return false;
    return true;
  };

  struct Case {
    char const* what;
    std::function<void()> before;
    std::function<void(std::atomic<bool> const*)> restore;
    std::u8string restored_index;
  };
  // The order matters: the last case leaves only Ravn in the index, and the two before it expect
  // Andet to be there. The second removes Ravn first, since it restores without leave to
  // overwrite.
  Case const cases[] = {
      {"a book over the one of its name", [] {},
       [&](auto cancel) { restore_book(user_files_, general_, temporary_, book.get_book_folder(), true, cancel); },
       u8"1=Ravn 2=Andet "},
      {"a book of a new name", [&] { user_files_.remove_book_folder(u8"Ravn"); },
       [&](auto cancel) { restore_book(user_files_, general_, temporary_, book.get_book_folder(), false, cancel); },
       u8"1=Ravn 2=Andet "},
      {"every book", [] {},
       [&](auto cancel) { user_files_.restore_system(system.get_user_files_folder(), cancel); }, u8"1=Ravn "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    auto const before = user_folder();
    bool whole = false;
    // The flag is set as the n-th file-system call is made, for every n
    // until the restore looks at it no more.
    // Every other flag is set by the program's close, whose stop was once
    // logged at error level as a failed restore.
    int told_as_the_closes = 0;
    // With n = 0 the flag is set before the restore starts, with n = 1 at its first call, with n =
    // 2 at its second, this time by the close. A cancelled attempt changes nothing, so each starts
    // from the same state. The limit only keeps a restore that never completes from looping for
    // ever.
    for (int n = 0; !whole && n < 10'000; ++n) {
      std::atomic<bool> cancel = n == 0;
      int calls = 0;
      system_calls::scoped_fault_hook const hook([&](system_calls::call) {
        // The count goes up in this first condition, which runs at every call; the branch below
        // relies on it.
        if (++calls == n && n % 2 == 0)
          cancel_for_the_close(cancel);
        else if (calls == n)
          cancel = true;
        return 0;
      });
      test_support::Log_capture log;
      try {
        c.restore(&cancel);
        whole = true;
      } catch (user_cancel const&) {
        // Ends the test at once, because further attempts would start from a changed user folder.
        ASSERT_EQ(user_folder(), before) << "cancelled at call " << n;
        ASSERT_TRUE(only_the_unpacked()) << "cancelled at call " << n;
        if (n > 0 && n % 2 == 0) {
          EXPECT_EQ(log.at(logging::severity_level::error), std::vector<std::string>{}) << "stopped at call " << n;
          if (log.contains("Book(): restore stopped by the close")) ++told_as_the_closes;
        }
      }
      // The flag is known by its address and dies with this round, and the next round's flag may
      // lie at the same address. It must be forgotten whether the restore was stopped or not.
      forget_cancel_for_the_close(&cancel);
    }
    ASSERT_TRUE(whole);
    // Compared as a string_view, since two char pointers would be compared by address. The message
    // counted comes from opening a single book, and the case that restores every book is not
    // required to give it.
    if (std::string_view(c.what) != "every book") {
      EXPECT_GT(told_as_the_closes, 0);
    }
    EXPECT_EQ(names_in_index(), c.restored_index);
    for (auto const& row : user_files_.get_index())
      EXPECT_NO_THROW(Book(user_files_, general_, temporary_, row.book_name));
  }

  // The unpacking stops between the archive's files and in each one, and
  // leaves no folder behind.
  std::atomic<bool> const cancelled = true;
  EXPECT_THROW(Unpacked_Ravnbok_backup(backup_of(u8"Ravn"), &cancelled), user_cancel);
  EXPECT_THROW(Unpacked_Ravnbok_system_backup(system_archive, &cancelled), user_cancel);
  EXPECT_TRUE(only_the_unpacked());
}

TEST_F(Restore_test, SystemBackupOfNoBooksRestoresAsAnEmptyIndex)
{
  auto const archive = dir_ / "tom.ravsysbak";
  user_files_.backup_system(archive, nullptr, {});
  // Made after the empty backup, so the restore has a current book to take away, both from the
  // index and from the disk.
  make_real_book(u8"A");
  Unpacked_Ravnbok_system_backup const unpacked(archive);
  EXPECT_TRUE(unpacked.get_book_names().empty());
  user_files_.restore_system(unpacked.get_user_files_folder());
  EXPECT_TRUE(user_files_.get_index().empty());
  EXPECT_FALSE(fs::exists(user_dir_ / "1"));
}

}  // namespace
}  // namespace quorix
