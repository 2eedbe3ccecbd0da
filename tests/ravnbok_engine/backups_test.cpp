#include "ravnbok_engine/backups.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "quorix/u8path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/all_books_lock.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_command;
using test_support::write_file;

std::string const preamble = "128\nravbak - Ravnbok sikkerhedskopi\nRemove first 128 bytes to get a standard tar file\n" +
                             std::string(41, ' ') + "\n";

class Backups_test : public book_folders::User_folder_test {
protected:
  // GNU tar's names for the archive behind the preamble, in archive order.
  std::vector<std::string> listing(fs::path const& archive)
  {
    int status = -1;
    auto const text = run_command("tail -c +129 '" + archive.string() + "' | tar -tf -", &status);
    EXPECT_EQ(status, 0) << text;
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
  }
  fs::path extracted(fs::path const& archive, std::string const& name)
  {
    auto const out = dir_ / name;
    fs::create_directory(out);
    int status = -1;
    run_command("tail -c +129 '" + archive.string() + "' | tar -xf - -C '" + out.string() + "'", &status);
    EXPECT_EQ(status, 0);
    return out;
  }
  // What the on-exit action saw: it may only run once every lock is gone.
  std::function<void()> counting_exit(int& calls)
  {
    return [this, &calls] {
      ++calls;
      EXPECT_NO_THROW(Ravnbok_user_files::All_books_lock{&user_files_}) << "a lock is still held";
    };
  }
  Metadata metadata_of(fs::path const& folder) { return get_fingerprint_protected_metadata(Book_paths(folder).metadata()); }
};

TEST_F(Backups_test, BookBackupIsThePreambleAndAnArchiveThatTarReadsAsTheBookFolder)
{
  auto const folder = make_book(u8"Ravn & Søn");
  auto const before = metadata_of(folder);
  auto const target = dir_ / "ravn.ravbak";
  {
    auto const owner = user_files_.get_book(u8"Ravn & Søn");
    user_files_.backup_book(owner, target, true);
  }
  auto const bytes = read_file(target);
  EXPECT_EQ(bytes.substr(0, 128), preamble);
  EXPECT_EQ(bytes.substr(128 + 257, 5), "ustar");

  auto const names = listing(target);
  std::set<std::string> expected;
  for (auto const& [name, content] : book_folders::tree(folder)) expected.insert(content == "<folder>" ? name + "/" : name);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  auto const voucher_folder = std::find(names.begin(), names.end(), "bilag/");
  EXPECT_EQ(std::next(voucher_folder), std::find(names.begin(), names.end(), "bilag/1-kvittering.pdf"));
  EXPECT_EQ(book_folders::tree(extracted(target, "out")), book_folders::tree(folder));

  auto const after = metadata_of(folder);
  EXPECT_FALSE(after.get_last_backup_time_string().empty());
  EXPECT_EQ(after.get_last_update_time_string(), before.get_last_update_time_string());
  EXPECT_EQ(after.get_current_uuid(), before.get_current_uuid());

  auto const stamped = read_file(Book_paths(folder).metadata());
  user_files_.backup_book(user_files_.get_book(u8"Ravn & Søn"), dir_ / "upload.ravbak", false);
  EXPECT_EQ(read_file(Book_paths(folder).metadata()), stamped);
  EXPECT_EQ(book_folders::tree(extracted(dir_ / "upload.ravbak", "upload")), book_folders::tree(folder));
}

TEST_F(Backups_test, FailedOrCancelledBookBackupKeepsTheEarlierFileAndTheOldMasterData)
{
  auto const folder = make_book(u8"A");
  auto const owner = user_files_.get_book(u8"A");
  auto const metadata = metadata_of(folder).metadata_map;
  auto const targets = dir_ / "targets";
  fs::create_directories(targets / "folder" / "inside");
  write_file(targets / "a.ravbak", "the earlier backup");
  // As long as a name may be: put in the book's folder by someone else.
  std::string const long_name(255, 'b');
  std::atomic<bool> const cancelled{true};
  // Stopped by the close before the backup began: the stop went unlogged
  // here, and its caller told it without the quotes round the name.
  std::atomic<bool> stopped_by_the_close_at_once{false};
  cancel_for_the_close(stopped_by_the_close_at_once);
  // Set while the archive's bytes are synced, which takes long on a slow
  // disk: the archive was once put in place all the same. By the user's
  // "Afbryd", or by the program's close, whose stop is no failure and was
  // once logged as one.
  std::atomic<bool> cancelled_in_the_sync{false};
  std::atomic<bool> stopped_by_the_close_in_the_sync{false};
  using logging::severity_level;

  struct Case {
    char const* what;
    fs::path target;
    std::atomic<bool> const* cancel;
    bool long_file_name;
    std::string message;
    // The line logged at the level, when one is looked for.
    std::string logged = {};
    severity_level level = severity_level::error;
  };
  Case const cases[] = {
      {"cancelled", targets / "a.ravbak", &cancelled, false, "afbrudt af bruger"},
      {"stopped by the close at once", targets / "a.ravbak", &stopped_by_the_close_at_once, false,
       "afbrudt af bruger", "backup of \"A\" stopped by the close", severity_level::info},
      {"cancelled while the archive syncs", targets / "a.ravbak", &cancelled_in_the_sync, false, "afbrudt af bruger",
       "backup_book exception: afbrudt af bruger"},
      {"stopped by the close while the archive syncs", targets / "a.ravbak", &stopped_by_the_close_in_the_sync, false,
       "afbrudt af bruger", "backup of \"A\" stopped by the close", severity_level::info},
      {"unarchivable name", targets / "a.ravbak", nullptr, true,
       "Filen \"" + (folder / long_name).string() +
           "\" har et for langt navn til at komme med i sikkerhedskopien (højst 99 byte med de foldere, den ligger "
           "i).\nGiv den et kortere navn, eller flyt den ud af folderen, og prøv igen"},
      {"missing folder", targets / "none" / "a.ravbak", nullptr, false,
       "Kunne ikke oprette filen \"" + (targets / "none" / "a.ravbak").string() + "\": folderen findes ikke"},
      {"target is a folder", targets / "folder", nullptr, false,
       "Fejl ved skrivning af filen \"" + (targets / "folder").string() + "\": der findes en folder med det navn"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const voucher = folder / long_name;
    if (c.long_file_name) write_file(voucher, "x");
    int exits = 0;
    cancelled_in_the_sync = false;
    stopped_by_the_close_in_the_sync = false;
    system_calls::scoped_fault_hook const cancel_in_the_sync([&](system_calls::call call) {
      if (call == system_calls::call::fsync) {
        cancelled_in_the_sync = true;
        cancel_for_the_close(stopped_by_the_close_in_the_sync);
      }
      return 0;
    });
    test_support::Log_capture log;
    EXPECT_THROW_MSG(user_files_.backup_book(owner, c.target, c.cancel, [&] { ++exits; }, true), std::runtime_error,
                     c.message);
    if (!c.logged.empty()) {
      auto const lines = log.at(c.level);
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](std::string const& line) { return line.ends_with("] " + c.logged + "[$]"); }))
          << testing::PrintToString(lines);
      if (c.level != severity_level::error) {
        EXPECT_EQ(log.at(severity_level::error), std::vector<std::string>{});
      }
    }
    fs::remove(voucher);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(metadata_of(folder).metadata_map, metadata) << "the stamp was not undone";
    EXPECT_EQ(read_file(targets / "a.ravbak"), "the earlier backup");
    EXPECT_EQ(book_folders::tree(targets).size(), 3u) << "a temporary file was left behind";
  }
  forget_cancel_for_the_close(&stopped_by_the_close_in_the_sync);
  forget_cancel_for_the_close(&stopped_by_the_close_at_once);
}

// The disk fills amid the archive's files (a scanned voucher makes it
// longer than one write): the user hears that the disk is full, not which
// file was being added, and the earlier backup stays.
TEST_F(Backups_test, ABackupOntoAFullDiskSaysTheDiskIsFull)
{
  auto const folder = make_book(u8"A");
  write_file(Book_paths(folder).vouchers_folder() / "2-scan.pdf", std::string(300 * 1024, 'x'));
  auto const owner = user_files_.get_book(u8"A");
  auto const target = dir_ / "a.ravbak";
  write_file(target, "the earlier backup");
  system_calls::scoped_fault_hook const full(
      [](system_calls::call call) { return call == system_calls::call::write ? ENOSPC : 0; });
  EXPECT_THROW_MSG(user_files_.backup_book(owner, target, false), std::runtime_error,
                   "Der er ikke mere plads på disken: filen \"" + target.string() +
                       "\" kunne ikke skrives færdig");
  EXPECT_EQ(read_file(target), "the earlier backup");
}

TEST_F(Backups_test, SystemBackupHoldsTheIndexAndTheIndexedBooksOnlyWithOneStamp)
{
  for (int i = 1; i <= 9; ++i) make_book(string_to_u8string("Bog " + std::to_string(i)));
  for (int i : {1, 3, 4, 6, 7, 8}) user_files_.remove_book_folder(string_to_u8string("Bog " + std::to_string(i)));
  fs::create_directory(user_dir_ / "7");
  write_file(user_dir_ / "7" / "stray.csv", "not a book");
  fs::create_directory(user_dir_ / "up");
  user_files_.set_zoom_factor(non_negative_double(1.2, non_negative_double()));
  ASSERT_TRUE(fs::exists(user_dir_ / "indstillinger.csv"));

  auto const target = dir_ / "alt.ravsysbak";
  int exits = 0;
  user_files_.backup_system(target, nullptr, counting_exit(exits));
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(read_file(target).substr(0, 128), preamble);

  std::vector<std::string> expected = {"index.csv", "index.csv.checksum"};
  for (auto const* number : {"2", "5", "9"}) {
    expected.push_back(std::string(number) + "/");
    for (auto const& [name, content] : book_folders::tree(user_dir_ / number))
      expected.push_back(std::string(number) + "/" + name + (content == "<folder>" ? "/" : ""));
  }
  auto names = listing(target);
  // Inside one folder the order is the listing's own.
  auto const by_folder = [](std::string const& a, std::string const& b) {
    return a.substr(0, a.find('/')) < b.substr(0, b.find('/')) || (a.substr(0, a.find('/')) == b.substr(0, b.find('/')) && a < b);
  };
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), std::vector<std::string>(expected.begin(), expected.begin() + 2));
  std::stable_sort(names.begin() + 2, names.end(), by_folder);
  std::stable_sort(expected.begin() + 2, expected.end(), by_folder);
  EXPECT_EQ(names, expected);

  auto const out = extracted(target, "out");
  for (auto const* number : {"2", "5", "9"})
    EXPECT_EQ(book_folders::tree(out / number), book_folders::tree(user_dir_ / number)) << number;
  auto const stamp = metadata_of(user_dir_ / "2").get_last_backup_time_string();
  EXPECT_FALSE(stamp.empty());
  EXPECT_EQ(metadata_of(user_dir_ / "5").get_last_backup_time_string(), stamp);
  EXPECT_EQ(metadata_of(user_dir_ / "9").get_last_backup_time_string(), stamp);
}

TEST_F(Backups_test, SystemBackupFailsWholeWhenABookIsInUseOrUnreadableAndUndoesItsStamps)
{
  auto const a = make_book(u8"A");
  make_book(u8"B");
  auto const c = make_book(u8"C");
  auto const a_metadata = metadata_of(a).metadata_map;
  auto const target = dir_ / "alt.ravsysbak";
  write_file(target, "the earlier backup");
  int exits = 0;
  {
    auto const open = user_files_.get_book(u8"B");
    EXPECT_THROW_MSG(user_files_.backup_system(target, nullptr, [&] { ++exits; }), std::runtime_error,
                     "Regnskabet \"B\"\nkunne ikke låses - regnskabet er i brug");
  }
  write_file(Book_paths(c).metadata(), read_file(Book_paths(c).metadata()) + "\"x\";\"y\"\n");
  std::string inner;
  try {
    get_fingerprint_protected_metadata(Book_paths(c).metadata());
  } catch (std::exception const& e) {
    inner = e.what();
  }
  EXPECT_THROW_MSG(user_files_.backup_system(target, nullptr, counting_exit(exits)), std::runtime_error,
                   "Fejl under sikkerhedskopiering af regnskabet \"C\":\n" + inner);
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(metadata_of(a).metadata_map, a_metadata) << "the stamp was not undone";
  EXPECT_EQ(read_file(target), "the earlier backup");
  EXPECT_EQ(book_folders::tree(dir_.path()).count("alt.ravsysbak"), 1u);
}

// The uploader holds a book for a moment while it copies it: the system
// backup waits for it, and a cancel ends the wait.
TEST_F(Backups_test, SystemBackupWaitsForABookBusyForAMomentUnlessCancelled)
{
  make_book(u8"A");
  auto const b = make_book(u8"B");
  auto const target = dir_ / "alt.ravsysbak";
  {
    auto const busy = busy_for_a_moment(u8"B");
    user_files_.backup_system(target, nullptr, {});
  }
  EXPECT_FALSE(metadata_of(b).get_last_backup_time_string().empty());

  auto const open = user_files_.get_book(u8"B");
  std::atomic<bool> const cancelled{true};
  EXPECT_THROW_MSG(user_files_.backup_system(dir_ / "andet.ravsysbak", &cancelled, {}), user_cancel,
                   "afbrudt af bruger");
  EXPECT_FALSE(fs::exists(dir_ / "andet.ravsysbak"));

  // The close's stop in that wait went unlogged, told by the caller only.
  std::atomic<bool> stopped{false};
  cancel_for_the_close(stopped);
  test_support::Log_capture log;
  EXPECT_THROW(user_files_.backup_system(dir_ / "andet.ravsysbak", &stopped, {}), user_cancel);
  forget_cancel_for_the_close(&stopped);
  EXPECT_EQ(log.at(logging::severity_level::error), std::vector<std::string>{});
  EXPECT_TRUE(log.contains("system backup stopped by the close")) << testing::PrintToString(log.at(logging::severity_level::info));
}

// A cancel that landed while a book's files were being added came out as a
// plain error naming the book, so the close that had asked for it told the
// user of a failed backup. It stays a cancel wherever it lands, told with
// the book it landed in, and nothing is left of the backup. A stop by the
// program's close was logged at error level as a failed backup; it is
// logged as the close's stop, naming the book it landed in, while the
// user's "Afbryd" keeps its line.
TEST_F(Backups_test, SystemBackupCancelledAtAnyMomentStopsAsACancel)
{
  using logging::severity_level;
  auto const a = make_book(u8"A");
  auto const b = make_book(u8"B");
  auto const stamps = [&] { return std::pair(metadata_of(a).metadata_map, metadata_of(b).metadata_map); };
  auto const before = stamps();
  auto const target = dir_ / "alt.ravsysbak";
  int inside_a_book = 0;
  int inside_a_book_by_the_close = 0;
  bool whole = false;
  for (int n = 1; !whole && n < 10'000; ++n) {
    bool const by_the_close = n % 2 == 0;
    std::atomic<bool> cancel = false;
    int calls = 0;
    system_calls::scoped_fault_hook const hook([&](system_calls::call) {
      if (++calls == n && by_the_close)
        cancel_for_the_close(cancel);
      else if (calls == n)
        cancel = true;
      return 0;
    });
    test_support::Log_capture log;
    try {
      user_files_.backup_system(target, &cancel, {});
      whole = true;
    } catch (user_cancel const& e) {
      std::string const what = e.what();
      std::string book;
      if (what != "afbrudt af bruger") {
        EXPECT_TRUE(what == "Fejl under sikkerhedskopiering af regnskabet \"A\":\nafbrudt af bruger" ||
                    what == "Fejl under sikkerhedskopiering af regnskabet \"B\":\nafbrudt af bruger")
            << what;
        ++inside_a_book;
        book = what.substr(what.find('"'), 3);
      }
      if (by_the_close) {
        inside_a_book_by_the_close += book.empty() ? 0 : 1;
        EXPECT_EQ(log.at(severity_level::error), std::vector<std::string>{}) << "stopped at call " << n;
        EXPECT_TRUE(log.contains(book.empty() ? "system backup stopped by the close"
                                              : "system backup stopped by the close, in the book " + book))
            << "stopped at call " << n << testing::PrintToString(log.at(severity_level::info));
      } else {
        auto const errors = log.at(severity_level::error);
        ASSERT_EQ(errors.size(), 1u) << "cancelled at call " << n;
        EXPECT_TRUE(errors[0].ends_with("] system backup exception: " + what + "[$]")) << errors[0];
      }
      ASSERT_FALSE(fs::exists(target)) << "cancelled at call " << n;
      ASSERT_EQ(stamps(), before) << "cancelled at call " << n;
    }
    forget_cancel_for_the_close(&cancel);
  }
  EXPECT_TRUE(whole);
  EXPECT_GT(inside_a_book, 0) << "no cancel landed among a book's files";
  EXPECT_GT(inside_a_book_by_the_close, 0) << "no stop by the close landed among a book's files";
  EXPECT_NE(stamps(), before);
}

TEST_F(Backups_test, AutomaticBackupRefusesAMissingFolderAndStopsAtCancel)
{
  make_book(u8"A");
  auto const name_of = [](Book_owner const& owner) { return u8path(owner.get_book_name() + u8".ravbak"); };
  std::vector<std::u8string> done{u8"stale"};
  int exits = 0;
  EXPECT_THROW_MSG(user_files_.backup_changed_books(dir_ / "none", {}, name_of, nullptr, [&] { ++exits; }, &done),
                   std::runtime_error,
                   "\"" + (dir_ / "none").string() + "\" kan ikke anvendes til automatisk sikkerhedskopiering");
  EXPECT_TRUE(done.empty());
  std::atomic<bool> const cancelled{true};
  EXPECT_THROW_MSG(user_files_.backup_changed_books(dir_.path(), {}, name_of, &cancelled, [&] { ++exits; }, &done),
                   user_cancel, "afbrudt af bruger");
  EXPECT_EQ(exits, 2);
  EXPECT_FALSE(fs::exists(dir_ / "A.ravbak"));
}

// A book open in another program was told as a failure, and the alert kept
// that program's close from ending: it is skipped with a warning in the log.
TEST_F(Backups_test, AutomaticBackupGoesOnPastFailingBooksWaitsForABriefLockAndNamesEveryFailure)
{
  make_book(u8"A");                             // never backed up
  make_book(u8"B", "2024-03-01T10:00:00");      // backed up since its last change
  make_book(u8"C", "2024-03-01T10:00:00");      // the same, but changed in this run
  auto const d = make_book(u8"D");              // damaged
  make_book(u8"E");                             // open for the whole run
  make_book(u8"F");                             // locked for a moment
  write_file(Book_paths(d).metadata(), "\"Regnskabsnavn\";\"D\"\n");
  std::string damaged;
  try {
    get_fingerprint_protected_metadata(Book_paths(d).metadata());
  } catch (std::exception const& e) {
    damaged = e.what();
  }
  auto const targets = dir_ / "auto";
  fs::create_directory(targets);

  auto const open = user_files_.get_book(u8"E");
  std::optional<Book_owner> brief(user_files_.get_book(u8"F"));
  std::thread uploader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    brief.reset();
  });
  std::vector<std::u8string> done;
  int exits = 0;
  test_support::Log_capture log;
  EXPECT_THROW_MSG(user_files_.backup_changed_books(
                       targets, {u8"C"}, [](Book_owner const& owner) { return u8path(owner.get_book_name() + u8".ravbak"); },
                       nullptr, [&] { ++exits; }, &done),
                   std::runtime_error, "Regnskabet \"D\"\nkunne ikke sikkehedskopieres: " + damaged);
  uploader.join();
  auto const warnings = log.at(quorix::logging::severity_level::warning);
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  EXPECT_NE(warnings[0].find("] autoback of 'E' failed: "), std::string::npos) << warnings[0];
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(done, (std::vector<std::u8string>{u8"A", u8"C", u8"F"}));
  std::set<std::string> written;
  for (auto const& entry : fs::directory_iterator(targets)) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, (std::set<std::string>{"A.ravbak", "C.ravbak", "F.ravbak"}));
  EXPECT_FALSE(metadata_of(user_dir_ / "1").get_last_backup_time_string().empty());
}

// The close looks at the automatic backup's folder, which may lie on a
// share that has stopped answering, only when a book may be backed up
// there: it asks the books' own files first. A book it cannot tell of now
// (in use, damaged) counts, as the backup itself waits for a busy book and
// tells of a damaged one.
TEST_F(Backups_test, WhetherABookIsToBeBackedUpIsToldByTheBooksOwnFiles)
{
  EXPECT_FALSE(user_files_.has_books_to_back_up({}));
  make_book(u8"B", "2024-03-01T10:00:00");  // backed up since its last change
  EXPECT_FALSE(user_files_.has_books_to_back_up({}));
  EXPECT_TRUE(user_files_.has_books_to_back_up({u8"B"}));
  EXPECT_FALSE(user_files_.has_books_to_back_up({u8"Slettet"}));
  {
    auto const open = user_files_.get_book(u8"B");
    EXPECT_TRUE(user_files_.has_books_to_back_up({}));
  }
  auto const d = make_book(u8"D", "2024-03-01T10:00:00");
  write_file(Book_paths(d).metadata(), "\"Regnskabsnavn\";\"D\"\n");
  EXPECT_TRUE(user_files_.has_books_to_back_up({}));
  user_files_.remove_book_folder(u8"D");
  make_book(u8"A");  // never backed up
  EXPECT_TRUE(user_files_.has_books_to_back_up({}));
}

// A register file moved to another disk and linked back opens fine, but an
// archive without it cannot be restored. Before, every kind of backup left
// the file out with a log line and reported success; now each is refused,
// naming the link, and nothing is written or stamped.
TEST_F(Backups_test, ABookWithALinkedFileIsRefusedNamingTheFile)
{
  auto const folder = make_book(u8"A");
  auto const layout = Book_paths(folder).layout();
  fs::create_directory(dir_ / "anden disk");
  fs::rename(layout, dir_ / "anden disk" / "kontoplan.csv");
  fs::create_symlink(dir_ / "anden disk" / "kontoplan.csv", layout);
  auto const metadata = metadata_of(folder).metadata_map;
  auto const targets = dir_ / "kopier";
  fs::create_directory(targets);
  std::string const refusal =
      "\"" + layout.string() +
      "\" er en genvej (et symbolsk link) og ikke selv en fil eller en folder, så den kan ikke komme med i "
      "sikkerhedskopien.\nLæg filen eller folderen, som genvejen peger på, i stedet for genvejen, og prøv igen";
  auto const name_of = [](Book_owner const& owner) { return u8path(owner.get_book_name() + u8".ravbak"); };
  struct Case {
    char const* what;
    std::function<void()> backup;
    std::string message;
  };
  Case const cases[] = {
      {"book", [&] { user_files_.backup_book(user_files_.get_book(u8"A"), targets / "a.ravbak", true); }, refusal},
      {"system", [&] { user_files_.backup_system(targets / "alt.ravsysbak", nullptr, {}); },
       "Fejl under sikkerhedskopiering af regnskabet \"A\":\n" + refusal},
      {"automatic", [&] { user_files_.backup_changed_books(targets, {}, name_of, nullptr, {}, nullptr); },
       "Regnskabet \"A\"\nkunne ikke sikkehedskopieres: " + refusal},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW_MSG(c.backup(), std::runtime_error, c.message);
    EXPECT_TRUE(fs::is_empty(targets));
    EXPECT_EQ(metadata_of(folder).metadata_map, metadata);
  }
}

// An index row whose folder is gone was told as a failed check of the
// master data, which sends the user looking for a file edited by hand.
TEST_F(Backups_test, ABookWhoseFolderIsGoneIsToldSoByTheBackups)
{
  auto const folder = make_book(u8"A");
  fs::remove_all(folder);
  auto const targets = dir_ / "kopier";
  fs::create_directory(targets);
  std::string const gone = "Regnskabets folder \"" + folder.string() + "\" findes ikke";
  auto const name_of = [](Book_owner const& owner) { return u8path(owner.get_book_name() + u8".ravbak"); };
  EXPECT_THROW_MSG(user_files_.backup_system(targets / "alt.ravsysbak", nullptr, {}), std::runtime_error,
                   "Fejl under sikkerhedskopiering af regnskabet \"A\":\n" + gone);
  EXPECT_THROW_MSG(user_files_.backup_changed_books(targets, {}, name_of, nullptr, {}, nullptr), std::runtime_error,
                   "Regnskabet \"A\"\nkunne ikke sikkehedskopieres: " + gone);
  EXPECT_TRUE(fs::is_empty(targets));
}

// A change made in the second of a backup is in no archive. Before, the
// whole-second times counted it as backed up; the identity that every
// change renews, recorded with the stamp, tells it.
TEST_F(Backups_test, AChangeInTheSecondOfTheBackupCountsAsNotBackedUp)
{
  auto const folder = make_real_book(u8"A");
  user_files_.backup_book(user_files_.get_book(u8"A"), dir_ / "a.ravbak", true);
  EXPECT_FALSE(user_files_.get_book(u8"A").book_changed_since_last_backup());
  Book(user_files_, general_, temporary_, std::u8string(u8"A"))
      .add_journal_comment(u8"Rettet", Transaction_or_invoice_number());
  auto metadata = metadata_of(folder);
  metadata.metadata_map[Metadata::last_update_label] = metadata.get_last_backup_time_string();
  save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(folder).metadata());
  EXPECT_TRUE(user_files_.get_book(u8"A").book_changed_since_last_backup());
}

// Where the file system cannot write a file without a name, the archive is
// written under a name of its own; a backup stopped then leaves it, and the
// next backup into the folder removes those of processes that are gone,
// and nothing else ("~ravnbok-sikkerhedskopi.tmp", whose reading ran past
// the name, stays too). An earlier file of the target's name is replaced.
TEST_F(Backups_test, ABackupRemovesWhatStoppedBackupsLeftInItsFolder)
{
  auto const folder = make_book(u8"A");
  auto const targets = dir_ / "kopier";
  fs::create_directory(targets);
  pid_t const gone = test_support::a_process_that_has_ended();
  auto const left_by = [&](pid_t pid) { return "~ravnbok-sikkerhedskopi." + std::to_string(pid) + "-1.tmp"; };
  for (auto const& name : {left_by(gone), left_by(::getppid()), std::string("~ravnbok-sikkerhedskopi.txt"),
                           std::string("~ravnbok-sikkerhedskopi.tmp")})
    write_file(targets / name, "left");
  write_file(targets / "a.ravbak", "the earlier backup");

  int opens = 0;
  {
    system_calls::scoped_fault_hook const no_unnamed_files(
        [&opens](system_calls::call call) { return call == system_calls::call::open && ++opens == 1 ? EOPNOTSUPP : 0; });
    user_files_.backup_book(user_files_.get_book(u8"A"), targets / "a.ravbak", false);
  }
  EXPECT_GT(opens, 1);
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(targets)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.ravbak", left_by(::getppid()), "~ravnbok-sikkerhedskopi.txt",
                                           "~ravnbok-sikkerhedskopi.tmp"}));
  EXPECT_EQ(book_folders::tree(extracted(targets / "a.ravbak", "out")), book_folders::tree(folder));
}

TEST(Backup_file_names, AreTheStampTheSafeNameCutTo100BytesAndTheExtension)
{
  struct Case {
    std::u8string name;
    std::u8string expected;
  };
  Case const cases[] = {
      {u8"Firma 2024", u8"20240131T142502 - Firma 2024.ravbak"},
      {u8"Ravn A/S: 2024", u8"20240131T142502 - Ravn AS 2024.ravbak"},
      // "æ" takes two bytes and would end at byte 101: it goes whole.
      {std::u8string(99, u8'a') + u8"æ", u8"20240131T142502 - " + std::u8string(99, u8'a') + u8".ravbak"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(c.name));
    EXPECT_EQ(book_backup_file_name("20240131T142502", c.name, u8".ravbak"), c.expected);
  }
  EXPECT_EQ(system_backup_file_name("20240131T142502", u8".ravsysbak"), u8"20240131T142502 - system.ravsysbak");
}

}  // namespace
}  // namespace quorix
