#include "ravnbok_engine/ravnbok_user_files.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/not_a_file.hpp"
#include "tests/support/stopped_child.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::refusal_in_child;
using test_support::thrown;
using test_support::Temp_dir;
using test_support::write_file;

std::u8string const version = u8"Ravnbok version 1.0\nLinux";
std::string const header_row = "\"Ravnbok\";\"1\";\"Ravnbok version 1.0Linux\"\n";

class User_files_test : public testing::Test {
protected:
  Ravnbok_user_files open() { return Ravnbok_user_files(dir_.path(), version, u8"Ravnbok 1.0"); }
  // An index as an older program or a hand may leave it, without checksum.
  void put_index(std::string const& text)
  {
    write_file(dir_ / "index.csv", text);
    fs::remove(dir_ / "index.csv.checksum");
  }
  std::string index_text() { return read_file(dir_ / "index.csv"); }

  Temp_dir dir_;
};

TEST_F(User_files_test, EmptyFolderGetsAnIndexOfTheHeaderAloneWithItsChecksum)
{
  auto user_files = open();
  EXPECT_EQ(index_text(), header_row);
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(dir_ / "index.csv", false));
  EXPECT_TRUE(user_files.get_book_names().empty());
  EXPECT_EQ(user_files.get_upload_dir(), dir_ / "up");
}

TEST_F(User_files_test, NewBookTakesTheLowestNumberFreeInIndexAndOnDisk)
{
  put_index("\"Ravnbok\";\"1\";\"x\"\n\"4\";\"D\"\n\"1\";\"A\"\n\"2\";\"B\"\n");
  // Left by a crash: folder 3 without a row, with a file of an old book.
  fs::create_directory(dir_ / "3");
  write_file(dir_ / "3" / "kontoplan.csv", "gammel");
  auto user_files = open();

  auto owner = user_files.new_book_folder(u8"E");
  owner.commit();
  EXPECT_EQ(owner.get_book_folder(), dir_ / "5");
  EXPECT_TRUE(fs::is_empty(dir_ / "5"));
  EXPECT_EQ(read_file(dir_ / "3" / "kontoplan.csv"), "gammel");

  fs::remove_all(dir_ / "3");
  auto third = user_files.new_book_folder(u8"C");
  third.commit();
  EXPECT_EQ(third.get_book_folder(), dir_ / "3");
  EXPECT_EQ(index_text(), header_row + "\"1\";\"A\"\n\"2\";\"B\"\n\"3\";\"C\"\n\"4\";\"D\"\n\"5\";\"E\"\n");
}

TEST_F(User_files_test, NamesAreListedInDanishOrderAndFoundExactly)
{
  put_index("\"Ravnbok\";\"1\";\"x\"\n\"1\";\"Å\"\n\"2\";\"B\"\n\"3\";\"Æ\"\n");
  auto user_files = open();
  EXPECT_EQ(user_files.get_book_names(), (std::vector<std::u8string>{u8"B", u8"Æ", u8"Å"}));
  auto const index = user_files.get_index();
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].book_name, u8"Å");
  EXPECT_TRUE(user_files.exists(u8"Æ"));
  EXPECT_FALSE(user_files.book_exists(u8"æ"));
  EXPECT_EQ(user_files.internal_get_book_folder(u8"B"), dir_ / "2");
  EXPECT_THROW_MSG(user_files.get_book(u8"b"), std::runtime_error, "Kunne ikke finde regnskabet \"b\"");
}

TEST_F(User_files_test, NewBookNamesAreRefusedOnlyWhenEmptyOrExactlyPresent)
{
  auto user_files = open();
  user_files.new_book_folder(u8"Ravn ApS").commit();
  EXPECT_THROW_MSG(user_files.new_book_folder(u8"Ravn ApS"), std::runtime_error,
                   "Et regnskab med navn\n\"Ravn ApS\"\n findes allerede");
  EXPECT_THROW_MSG(user_files.new_book_folder(u8""), std::runtime_error, "Regnskabets navn må ikke være tomt");
  EXPECT_NO_THROW(user_files.new_book_folder(u8"RAVN ApS").commit());
  EXPECT_EQ(user_files.get_index().size(), 2u);
}

TEST_F(User_files_test, RenamingKeepsTheFolderAndRefusesATakenName)
{
  auto user_files = open();
  user_files.new_book_folder(u8"A").commit();
  auto owner = user_files.new_book_folder(u8"B");
  owner.commit();

  EXPECT_THROW_MSG(owner.rename_book_in_index(u8"B"), std::runtime_error, "Et regnskab med navnet \"B\" findes allerede");
  EXPECT_THROW_MSG(owner.rename_book_in_index(u8"A"), std::runtime_error, "Et regnskab med navnet \"A\" findes allerede");
  EXPECT_EQ(owner.get_book_name(), u8"B");

  owner.rename_book_in_index(u8"Bæ");
  EXPECT_EQ(owner.get_book_name(), u8"Bæ");
  EXPECT_EQ(user_files.internal_get_book_folder(u8"Bæ"), dir_ / "2");
  EXPECT_FALSE(user_files.book_exists(u8"B"));
}

TEST_F(User_files_test, OlderHeaderIsReadAndRewrittenInTheNewForm)
{
  put_index("Mappe;Navn\n1;Gammel bog\n");
  auto user_files = open();
  auto const index = user_files.get_index();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].folder_number, 1);
  EXPECT_EQ(index[0].book_name, u8"Gammel bog");
  fs::create_directory(dir_ / "1");
  user_files.new_book_folder(u8"Ny").commit();
  EXPECT_EQ(index_text(), header_row + "\"1\";\"Gammel bog\"\n\"2\";\"Ny\"\n");
}

TEST_F(User_files_test, DamagedOrNewerIndexIsRefused)
{
  auto const path = (dir_ / "index.csv").string();
  auto const damaged = "Fejl under læsning af indexfil \"" + path + "\":\n";
  struct Case {
    std::string text;
    std::string error;  // empty: read
  };
  Case const cases[] = {
      {"\"Ravnbok\";\"2\";\"Ravnbok 9.0\"\n",
       "Datafilerne til Ravnbok er oprettet af en nyere version (Ravnbok 9.0) af Ravnbok.\n"
       "Filerne kan ikke læses af indeværende version - benyt venligst den nye version af Ravnbok"},
      {"\"Ravnbok\";\"x\";\"v\"\n\"1\";\"A\"\n", ""},
      {"\"Ravnbok\";\"1\";\"v\"\n\"7\"\n\"1\";\"A\"\n", ""},
      {"Ravnbok\n", damaged + "Uventet indhold af indexfil - filen er beskadiget"},
      {"\"Ravnbok\";\"1\"\n", damaged + "For få felter i filen - filen er beskadiget"},
      {"Bøger;Navn\n", damaged + "Uventet overskrift - filen er beskadiget"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    put_index(c.text);
    if (c.error.empty()) {
      auto const index = open().get_index();
      ASSERT_EQ(index.size(), 1u);
      EXPECT_EQ(index[0].book_name, u8"A");
    } else {
      EXPECT_THROW_MSG(open(), std::runtime_error, c.error);
    }
  }
  put_index("\"Ravnbok\";\"1\";\"v\"\n\"abc\";\"A\"\n");
  EXPECT_THROW(open(), std::invalid_argument);

  put_index("\"Ravnbok\";\"1\";\"v\"\n");
  write_file(dir_ / "index.csv.checksum", "00000000000000000000000000000000");
  EXPECT_THROW_MSG(open(), std::runtime_error, "Konsistenscheck fejlede for filen \"" + path + "\"");
}

TEST_F(User_files_test, RemovingDeletesFolderAndRowOrOnlyLogsAnUnknownName)
{
  auto user_files = open();
  user_files.new_book_folder(u8"A").commit();
  user_files.new_book_folder(u8"B").commit();
  write_file(dir_ / "1" / "stamdata.csv", "x");

  user_files.remove_book_folder(u8"A");
  EXPECT_FALSE(fs::exists(dir_ / "1"));
  EXPECT_EQ(index_text(), header_row + "\"2\";\"B\"\n");

  user_files.remove_book_folder(u8"findes ikke");
  EXPECT_EQ(index_text(), header_row + "\"2\";\"B\"\n");
}

TEST_F(User_files_test, SettingsDefaultThenRoundTripThroughTheFile)
{
  {
    auto user_files = open();
    EXPECT_EQ(user_files.get_zoom_factor().value(), 1.0);
    EXPECT_EQ(user_files.get_latest_backup_directory(), fs::path());
    EXPECT_EQ(user_files.get_autoback_directory(), fs::path());
  }
  write_file(dir_ / "indstillinger.csv", "\"ukendt\";\"beholdes\"\n");

  auto user_files = open();
  struct Case {
    double set;
    std::string stored;
    double read;
  };
  for (auto const& c : {Case{1.2, "1,2", 1.2}, Case{0.3, "1", 1.0}, Case{0.5, "0,5", 1.0}}) {
    SCOPED_TRACE(c.set);
    user_files.set_zoom_factor(non_negative_double(c.set, non_negative_double()));
    EXPECT_EQ(read_file(dir_ / "indstillinger.csv"), "\"ukendt\";\"beholdes\"\n\"zoom\";\"" + c.stored + "\"\n");
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(dir_ / "indstillinger.csv", false));
    EXPECT_DOUBLE_EQ(user_files.get_zoom_factor().value(), c.read);
  }

  user_files.set_zoom_factor(non_negative_double(1.4, non_negative_double()));
  EXPECT_DOUBLE_EQ(open().get_zoom_factor().value(), 1.4);

  write_file(dir_ / "indstillinger.csv", "\"zoom\";\"abc\"\n");
  file_fingerprint::update_fingerprint_file(dir_ / "indstillinger.csv");
  EXPECT_EQ(open().get_zoom_factor().value(), 1.0);
}

TEST_F(User_files_test, SettingsFileChangedOutsideTheProgramGivesDefaults)
{
  open().set_zoom_factor(non_negative_double(1.2, non_negative_double()));
  write_file(dir_ / "indstillinger.csv", "\"zoom\";\"2\"\n");
  EXPECT_EQ(open().get_zoom_factor().value(), 1.0);
}

TEST_F(User_files_test, FolderSettingsStoreAbsoluteExistingFoldersOnly)
{
  auto user_files = open();
  fs::create_directory(dir_ / "kopier");
  write_file(dir_ / "fil.txt", "");
  auto const cwd = fs::current_path();
  fs::current_path(dir_.path());
  user_files.set_latest_backup_directory("kopier");
  fs::current_path(cwd);
  EXPECT_EQ(user_files.get_latest_backup_directory(), dir_ / "kopier");
  EXPECT_EQ(open().get_latest_backup_directory(), dir_ / "kopier");

  fs::remove(dir_ / "kopier");
  EXPECT_EQ(user_files.get_latest_backup_directory(), fs::path());
  EXPECT_NE(read_file(dir_ / "indstillinger.csv").find("kopier"), std::string::npos) << "kept until set again";

  for (auto const& not_a_folder : {dir_ / "fil.txt", dir_ / "mangler"}) {
    user_files.set_latest_invoice_save_directory(dir_.path());
    user_files.set_latest_invoice_save_directory(not_a_folder);
    EXPECT_EQ(user_files.get_latest_invoice_save_directory(), fs::path());
    EXPECT_NE(read_file(dir_ / "indstillinger.csv").find("\"kopi_faktura\";\n"), std::string::npos);
  }
}

// The close stores the PDF folder at every run: a folder set to what it is
// writes nothing.
TEST_F(User_files_test, AFolderSetToWhatItIsCommitsNothing)
{
  auto user_files = open();
  // The calls that change the disk while the work runs.
  auto const writes = [](auto const& work) {
    int calls = 0;
    system_calls::scoped_fault_hook count([&](system_calls::call call) {
      calls += test_support::changes_the_disk(call) ? 1 : 0;
      return 0;
    });
    work();
    return calls;
  };
  user_files.set_latest_pdf_print_directory(dir_.path());
  EXPECT_EQ(writes([&] { user_files.set_latest_pdf_print_directory(dir_.path()); }), 0);
  EXPECT_GT(writes([&] { user_files.set_latest_pdf_print_directory(dir_ / "mangler"); }), 0);
  EXPECT_EQ(open().get_latest_pdf_print_directory(), fs::path());

  user_files.set_latest_pdf_print_directory({});
  EXPECT_EQ(writes([&] { user_files.set_latest_voucher_load_directory(dir_ / "mangler"); }), 0)
      << "an absent folder is an empty one";
}

// The window asks whether a folder is there on a worker, as a share that
// has stopped answering holds a look at it without end: what it reads and
// stores on its own thread looks at no folder. Here every look fails, as
// a share that has gone does.
TEST_F(User_files_test, AStoredFolderIsReadAndStoredWithoutALookAtIt)
{
  auto user_files = open();
  fs::create_directory(dir_ / "kopier");
  user_files.set_latest_backup_directory(dir_ / "kopier");
  int looks = 0;
  system_calls::scoped_fault_hook const gone([&](system_calls::call call) {
    if (call != system_calls::call::stat) return 0;
    ++looks;
    return EIO;
  });
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::latest_backup_dir_key), dir_ / "kopier");
  user_files.store_dir(Ravnbok_user_files::latest_restore_dir_key, dir_ / "mangler");
  EXPECT_EQ(open().stored_dir(Ravnbok_user_files::latest_restore_dir_key), dir_ / "mangler");
  EXPECT_EQ(looks, 0);
  // The getter looks, through the seam: a look that fails finds no folder.
  EXPECT_EQ(user_files.get_latest_backup_directory(), fs::path());
  EXPECT_FALSE(Ravnbok_user_files::is_folder(dir_ / "kopier"));
  EXPECT_EQ(looks, 2);
}

// The start opens a folder of which this says true before its core check
// has ended: such an opening must leave every file as it was.
TEST_F(User_files_test, AnOpeningThatTouchesNoBookChangesNoFile)
{
  EXPECT_TRUE(Ravnbok_user_files::opening_touches_no_book(dir_.path())) << "an empty folder";
  {
    auto user_files = open();
    for (auto const* name : {u8"A", u8"B"}) {
      auto owner = user_files.new_book_folder(name);
      owner.commit();
      write_file(owner.get_book_folder() / "kontoplan.csv", "x");
    }
  }
  ASSERT_TRUE(Ravnbok_user_files::opening_touches_no_book(dir_.path()));
  auto const snapshot = [&] {
    std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (auto const& entry : fs::recursive_directory_iterator(dir_.path()))
      if (!entry.path().filename().native().ends_with(".lock"))
        files[entry.path()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
    return files;
  };
  auto const before = snapshot();
  open();
  EXPECT_EQ(snapshot(), before);
}

// What a stopped change leaves makes the opening repair: the start waits
// for its core check first.
TEST_F(User_files_test, AnythingAStoppedChangeLeftMakesTheOpeningTouchBooks)
{
  struct Left {
    char const* what;
    std::function<void(fs::path const&)> leave;
  };
  std::vector<Left> const cases{
      {"the index's record", [](fs::path const& d) { write_file(d / "~index.csv.intent", "x"); }},
      {"a staged index", [](fs::path const& d) { write_file(d / "~index.csv.1-2.tmp", "x"); }},
      {"a book folder's record", [](fs::path const& d) { write_file(d / "~1.intent", "x"); }},
      {"a staged folder's lock", [](fs::path const& d) { write_file(d / "~~1.3-4.tmp.lock", ""); }},
      {"a marked book folder",
       [](fs::path const& d) {
         fs::create_directory(d / "7");
         write_file(d / "7" / "~ny", "");
       }},
      {"an empty book folder", [](fs::path const& d) { fs::create_directory(d / "7"); }},
      {"no index beside a book", [](fs::path const& d) { fs::remove(d / "index.csv"); }},
  };
  for (auto const& left : cases) {
    Temp_dir dir;
    {
      Ravnbok_user_files user_files(dir.path(), version, u8"Ravnbok 1.0");
      auto owner = user_files.new_book_folder(u8"A");
      owner.commit();
      write_file(owner.get_book_folder() / "kontoplan.csv", "x");
    }
    write_file(dir / "~index.csv.lock", "");
    ASSERT_TRUE(Ravnbok_user_files::opening_touches_no_book(dir.path())) << "a lock file changes nothing";
    left.leave(dir.path());
    EXPECT_FALSE(Ravnbok_user_files::opening_touches_no_book(dir.path())) << left.what;
  }
}

// A change's record that is no plain file held the start, or the opening of
// its book, for good: a pipe was waited on for a writer, a link to
// /dev/zero was read until memory ran out, a file of hundreds of megabytes
// was read whole before it was refused, and a folder was refused in the
// library's English. Each is now refused at once as a damaged record is,
// in Danish, and left as it is. Each case runs in a child ended after 10
// seconds, so that one that waits fails rather than hangs.
TEST_F(User_files_test, ARecordThatIsNoPlainFileIsRefusedAtOnceAtTheStartAndAtABooksOpening)
{
  {
    auto user_files = open();
    user_files.new_book_folder(u8"A").commit();
  }
  Temp_dir elsewhere;
  ASSERT_EQ(::mkfifo((elsewhere / "rør").c_str(), 0600), 0);
  std::string const link = "en genvej (et symbolsk link), ikke en fil";
  test_support::Not_a_file const kinds[] = {
      {"a pipe", [](fs::path const& record) { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); },
       "ikke en almindelig fil"},
      {"a link to a pipe", [&](fs::path const& record) { fs::create_symlink(elsewhere / "rør", record); }, link},
      {"a link to /dev/zero", [](fs::path const& record) { fs::create_symlink("/dev/zero", record); }, link},
      {"a file past the bound",
       [](fs::path const& record) {
         write_file(record, "ravnbok intent 5");
         fs::resize_file(record, (std::uintmax_t(64) << 20) + 1);
       },
       "større end 64 MB"},
      {"a folder", [](fs::path const& record) { fs::create_directory(record); }, "en folder, ikke en fil"},
  };
  struct Place {
    char const* what;
    fs::path record;
    std::function<void()> open;
  };
  Place const places[] = {
      {"the index's, at the start", dir_ / "~index.csv.intent", [&] { open(); }},
      // The start leaves it, logged, for the book's opening.
      {"the book folder's, at the book's opening", dir_ / "~1.intent", [&] { open().get_book(u8"A"); }},
      {"one in the book folder, at the book's opening", dir_ / "1" / "~stamdata.csv.intent",
       [&] { open().get_book(u8"A"); }},
  };
  for (auto const& place : places) {
    for (auto const& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + ", " + place.what);
      kind.make(place.record);
      auto const refused = refusal_in_child([&] { return thrown(place.open); });
      EXPECT_TRUE(refused) << "still waiting after 10 seconds";
      EXPECT_EQ(refused.value_or(""), "En afbrudt ændring i folderen \"" + place.record.parent_path().string() +
                              "\" kan ikke gøres om: \"" + place.record.string() + "\" er beskadiget (" + kind.why +
                              ")");
      EXPECT_TRUE(fs::exists(fs::symlink_status(place.record)));
      fs::remove_all(place.record);
    }
  }
}

// The index, the settings and a book's stamdata, and the checksum of each,
// are read at the start or at a book's opening: a pipe in their place, or a
// link to one, held the start for good before any window, deaf to signals,
// and a link to /dev/zero was read until memory ran out. Each is refused at
// once, before a byte of it is read, naming it, as a folder in its place
// was; the settings' refusal is logged and the defaults hold. Each case runs
// in a child ended after 10 seconds, so that one that waits fails rather
// than hangs.
TEST_F(User_files_test, AFileOfTheProgramsOwnThatIsNoPlainFileIsRefusedAtOnceByName)
{
  {
    auto user_files = open();
    user_files.new_book_folder(u8"A").commit();
    user_files.set_zoom_factor(non_negative_double(1.2, non_negative_double()));
  }
  auto const metadata = dir_ / "1" / "stamdata.csv";
  write_file(metadata, "x");
  file_fingerprint::update_fingerprint_file(metadata);
  Temp_dir elsewhere;
  auto const kinds = test_support::not_a_file_kinds(elsewhere.path());
  // The settings' refusal, as logged.
  auto const settings_logged = [&] {
    test_support::Log_capture log;
    auto const refused = thrown([&] { open(); });
    std::string const mark = "Failed to read settings: ";
    for (auto const& line : log.at(logging::severity_level::error)) {
      auto const at = line.find(mark);
      if (at != std::string::npos && line.ends_with("[$]"))
        return line.substr(at + mark.size(), line.size() - at - mark.size() - 3);
    }
    return refused;
  };
  auto const metadata_read = [&] { return thrown([&] { open().get_book(u8"A").get_metadata(); }); };
  std::string const metadata_failure = "Fejl ved læsning af metadata fil \"" + metadata.string() + "\": ";
  struct Place {
    fs::path file;
    std::function<std::string()> refusal;
    std::string before;
  };
  Place const places[] = {
      {dir_ / "index.csv", [&] { return thrown([&] { open(); }); }, ""},
      {dir_ / "index.csv.checksum", [&] { return thrown([&] { open(); }); }, ""},
      {dir_ / "indstillinger.csv", settings_logged, ""},
      {dir_ / "indstillinger.csv.checksum", settings_logged, ""},
      {metadata, metadata_read, metadata_failure},
      {metadata.string() + ".checksum", metadata_read, metadata_failure},
  };
  for (auto const& place : places) {
    auto const bytes = read_file(place.file);
    for (auto const& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + " at " + place.file.string());
      fs::remove(place.file);
      kind.make(place.file);
      auto const refused = refusal_in_child(place.refusal);
      EXPECT_TRUE(refused) << "still waiting after 10 seconds";
      EXPECT_EQ(refused.value_or(""), place.before + "Filen \"" + place.file.string() + "\" " + kind.why);
      fs::remove_all(place.file);
      write_file(place.file, bytes);
    }
  }
  EXPECT_EQ(open().get_zoom_factor().value(), 1.2);
}

}  // namespace
}  // namespace quorix
