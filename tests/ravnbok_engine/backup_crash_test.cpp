// Backups and the close of a year stopped at every file-system call in turn,
// as a crash or a flat battery stops them: a forked child makes the change
// and ends with _exit at its n-th write, sync, rename, link or unlink, and
// the parent opens the user folder and locks the books as the next start
// does. A book then counts as backed up only while an archive in the backup
// folder holds it as it is; the backup folder holds that archive or
// nothing; a close leaves both years as a close makes them, or the old year
// alone, open and closable again.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/archive_file.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/year_end_close.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/support/stopped_child.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Every file below the folder with its bytes. Lock files are left out: they
// belong to whoever holds a book, not to the books.
Files files_below(fs::path const& folder)
{
  Files files;
  for (auto const& [name, bytes] : book_folders::tree(folder))
    if (!name.ends_with(".lock")) files[name] = bytes;
  return files;
}

// The files below one folder of a tree, named from that folder.
Files part_of(Files const& files, std::string const& folder)
{
  Files part;
  for (auto const& [name, bytes] : files)
    if (name.starts_with(folder + "/")) part[name.substr(folder.size() + 1)] = bytes;
  return part;
}

Files without_master_data(Files files)
{
  files.erase("stamdata.csv");
  files.erase("stamdata.csv.checksum");
  return files;
}

class Backup_crash_test : public book_folders::User_folder_test {
protected:
  // The prepared user folder copied to work, and an empty backup folder.
  // Links are enough: no change writes into a file that is there.
  void fresh_work()
  {
    for (auto const* folder : {"user", "kopi", "ud"}) fs::remove_all(work_ / folder);
    fs::copy(user_dir_, work_ / "user", fs::copy_options::recursive | fs::copy_options::create_hard_links);
    fs::create_directory(backups_);
  }

  Ravnbok_user_files open_work() const
  {
    return Ravnbok_user_files(work_ / "user", u8"Ravnbok version 1.0", u8"Ravnbok 1.0");
  }

  // The archive's files as GNU tar extracts them, or none when the backup
  // folder holds nothing; anything in it but the archive fails the test.
  // What a stopped backup wrote under a name of its own is gone once the
  // user folder has been opened.
  std::optional<Files> archive_in_backups(fs::path const& target)
  {
    auto const names = book_folders::tree(backups_);
    if (names.empty()) return std::nullopt;
    EXPECT_EQ(names.size(), 1u) << "a stray file in the backup folder: " << names.begin()->first;
    EXPECT_TRUE(names.contains(target.filename().string()));
    auto const out = work_ / "ud";
    fs::create_directory(out);
    int status = -1;
    test_support::run_command("tail -c +129 '" + target.string() + "' | tar --warning=no-alone-zero-block -xf - -C '" + out.string() + "'",
                              &status);
    EXPECT_EQ(status, 0) << "the archive does not unpack";
    return files_below(out);
  }

  // A book that counts as backed up is in the archive as it is now; one
  // that does not is as prepared, and whatever archive there is holds it
  // but for the stamp. Returns whether it counts as backed up.
  bool expect_true_stamp(Book_owner const& owner, Files const& prepared, std::optional<Files> const& archived)
  {
    auto const book = files_below(owner.get_book_folder());
    bool const backed_up = !owner.book_changed_since_last_backup();
    if (backed_up) {
      EXPECT_TRUE(archived) << "backed up into no archive";
      if (archived) {
        EXPECT_EQ(*archived, book) << "backed up into an archive that does not hold the book";
      }
    } else {
      EXPECT_EQ(book, prepared);
      if (archived) {
        EXPECT_EQ(without_master_data(*archived), without_master_data(book));
      }
    }
    return backed_up;
  }

  // No staged or kept file, no record; every data file matches its sibling.
  static void expect_nothing_left(fs::path const& user_folder)
  {
    for (auto const& entry : fs::recursive_directory_iterator(user_folder)) {
      auto const name = entry.path().filename().string();
      if (name.starts_with('~')) {
        EXPECT_TRUE(name.ends_with(".lock") && !name.starts_with("~~")) << entry.path();
      }
      if (entry.path().extension() == ".checksum") {
        auto data = entry.path();
        data.replace_extension();
        EXPECT_TRUE(file_fingerprint::validate_fingerprint(data, false)) << data;
      }
    }
  }

  // What a backup opens in the stop server: the user folder, and the book
  // for a book's backup.
  struct Opened {
    explicit Opened(Backup_crash_test const& test) : files(test.open_work()) {}
    Ravnbok_user_files files;
    Book_owner owner;
  };

  // The book's backup stopped at each call in turn, into a backup folder
  // that holds `earlier` under the target's name or nothing.
  void stop_a_book_backup(std::optional<std::string> const& earlier)
  {
    auto const prepared = files_below(user_dir_ / "1");
    auto const target = backups_ / "ravn.ravbak";
    test_support::Stop_server server(
        [&] {
          fresh_work();
          if (earlier) test_support::write_file(target, *earlier);
        },
        [this, target] {
          auto opened = std::make_shared<Opened>(*this);
          opened->owner = opened->files.get_book(u8"Ravn ApS");
          return [opened, target] { opened->files.backup_book(opened->owner, target, true); };
        });
    int archived_not_stamped = 0;
    for (int n = 1; n <= server.calls() + 1; ++n) {
      SCOPED_TRACE(n);
      bool const stopped = server.stopped_at(n);
      EXPECT_EQ(stopped, n <= server.calls());
      auto files = open_work();
      auto const owner = files.get_book(u8"Ravn ApS");
      auto const archived = archive_in_backups(target);
      bool const backed_up = expect_true_stamp(owner, prepared, archived);
      expect_nothing_left(work_ / "user");
      if (HasFailure()) return;
      if (!stopped) {
        EXPECT_TRUE(backed_up);
        // Stopped once the archive was in place and before the stamp was.
        EXPECT_GT(archived_not_stamped, 0);
        return;
      }
      if (archived && !backed_up) ++archived_not_stamped;
    }
  }

  test_support::Temp_dir work_;
  fs::path const backups_ = work_ / "kopi";
};

TEST_F(Backup_crash_test, ABookBackup)
{
  make_book(u8"Ravn ApS");
  stop_a_book_backup(std::nullopt);
}

// The archive that replaces an earlier one takes a name of its own first:
// left by a stop, it goes at the next start.
TEST_F(Backup_crash_test, ABookBackupOverAnEarlierOne)
{
  make_book(u8"Ravn ApS");
  auto const earlier = work_ / "tidligere.ravbak";
  user_files_.backup_book(user_files_.get_book(u8"Ravn ApS"), earlier, false);
  auto const bytes = test_support::read_file(earlier);
  fs::remove(earlier);
  stop_a_book_backup(bytes);
}

// The stops of a system backup, in two parts: each a test case of its own.
class System_backup_crash_test : public Backup_crash_test, public testing::WithParamInterface<int> {
public:
  static constexpr int parts = 2;
};

TEST_P(System_backup_crash_test, ASystemBackup)
{
  make_book(u8"Ravn ApS");
  make_book(u8"Ravn Holding ApS");
  auto const prepared = files_below(user_dir_);
  auto const target = backups_ / "system.ravsysbak";
  test_support::Stop_server server([this] { fresh_work(); },
                                   [this, target] {
                                     auto opened = std::make_shared<Opened>(*this);
                                     return [opened, target] { opened->files.backup_system(target, nullptr, {}); };
                                   });
  auto const [first, last] = test_support::share_of_stops(server.calls() + 1, GetParam(), parts);
  for (int n = first; n <= last; ++n) {
    SCOPED_TRACE(n);
    bool const stopped = server.stopped_at(n);
    EXPECT_EQ(stopped, n <= server.calls());
    auto files = open_work();
    auto const archived = archive_in_backups(target);
    if (archived) {
      EXPECT_EQ(archived->at("index.csv"), prepared.at("index.csv"));
    }
    // Both books are stamped by one change, or neither.
    std::set<bool> backed_up;
    for (auto const& [name, folder] : {std::pair{u8"Ravn ApS", "1"}, std::pair{u8"Ravn Holding ApS", "2"}}) {
      auto const owner = files.get_book(name);
      auto const in_archive = archived ? std::optional(part_of(*archived, folder)) : std::nullopt;
      backed_up.insert(expect_true_stamp(owner, part_of(prepared, folder), in_archive));
    }
    EXPECT_EQ(backed_up.size(), 1u);
    expect_nothing_left(work_ / "user");
    if (HasFailure()) return;
    if (!stopped) {
      EXPECT_EQ(backed_up, std::set<bool>{true});
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, System_backup_crash_test, testing::Range(0, System_backup_crash_test::parts),
                         test_support::part_names(System_backup_crash_test::parts));

// A year of 2024 with a profit of 400 in the bank, closed into 2025.
class Year_end_crash_test : public Backup_crash_test, public testing::WithParamInterface<int> {
public:
  // Every stop repeats the close up to it in a child of its own: the stops
  // are made in parts, each a test case of its own.
  static constexpr int parts = 4;

protected:
  Year_end_crash_test()
  {
    Book book(user_files_, general_, temporary_, old_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
              book_edit_fixture::chart(), book_edit_fixture::vat_codes(), {}, Customers(), {}, {}, {}, {});
    auto journal = book.cget_journal();
    for (auto const& [account, amount] : {std::pair{1000, -400}, std::pair{5820, 400}})
      journal.add(Accounting_entry{Transaction_or_invoice_number("1"), Simple_date(2024, 5, 1), u8"Salg",
                                   Account_or_invoice_number(Account_number(account)), Money(amount)},
                  u8"2024-05-01T10:00:00");
    book.save(journal);
  }

  Book close(Book& book, Ravnbok_user_files& files)
  {
    return close_book(book, files, general_, temporary_, new_name, Simple_date(2025, 12, 31));
  }

  // The close stopped at each call of this part of them in turn. After
  // each stop the next start finds both years, the old one closed and the
  // new one opening with the balances, or the old year alone, open, with
  // every byte as before, and closes it again (once: each close is dear).
  void stop_at_calls()
  {
    auto const prepared = files_below(user_dir_);
    test_support::Stop_server server([this] { fresh_work(); },
                                     [this] {
                                       auto opened = std::make_shared<Old_year>(*this);
                                       return [this, opened] { close(opened->book, opened->files); };
                                     });
    auto const [first, last] = test_support::share_of_stops(server.calls(), GetParam(), parts);
    bool closed_again = false;
    for (int n = first; n <= last; ++n) {
      SCOPED_TRACE(n);
      EXPECT_TRUE(server.stopped_at(n));
      auto files = open_work();
      if (files.book_exists(new_name)) {
        EXPECT_TRUE(Book(files, general_, temporary_, old_name).is_closed());
        Book const new_book(files, general_, temporary_, new_name);
        EXPECT_EQ(new_book.get_date_from(), Simple_date(2025, 1, 1));
        EXPECT_EQ(new_book.cget_daybook().size(), 2u) << "the bank and the result";
      } else {
        auto owner = files.get_book(old_name);
        EXPECT_EQ(files_below(work_ / "user"), prepared) << "the old year changed without its successor";
        if (!closed_again) {
          // Before, a successor left without its row refused the next close
          // by its name.
          Book old_book(std::move(owner), files, general_, temporary_);
          EXPECT_NO_THROW(close(old_book, files));
          closed_again = true;
        }
      }
      expect_nothing_left(work_ / "user");
      if (HasFailure()) return;
    }
  }

  // The old year open in the work folder, as the close needs it.
  struct Old_year {
    explicit Old_year(Year_end_crash_test& test)
        : files(test.open_work()), book(files, test.general_, test.temporary_, test.old_name)
    {
    }
    Ravnbok_user_files files;
    Book book;
  };

  std::u8string const old_name = u8"Ravn ApS 2024";
  std::u8string const new_name = u8"Ravn ApS 2025";
};

TEST_P(Year_end_crash_test, AYearEndClose) { stop_at_calls(); }

INSTANTIATE_TEST_SUITE_P(Stops, Year_end_crash_test, testing::Range(0, Year_end_crash_test::parts),
                         test_support::part_names(Year_end_crash_test::parts));

}  // namespace
}  // namespace quorix
