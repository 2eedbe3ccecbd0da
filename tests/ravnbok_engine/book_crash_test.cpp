// A change of a book stopped at every file-system call in turn, as a crash or
// a flat battery stops it: a forked child makes the change and ends with
// _exit at its n-th write, sync, rename, link, unlink or mkdir, so that none
// of its own clean-up runs, and the parent opens the user folder and the
// book as the next start does. The book must be wholly as it was before the
// change or wholly as after it: it opens (so it balances and every checksum
// holds), no file of the stopped change is left, and a change found not made
// is made again. Each loop is made in parts, each a test case of its own,
// so that none runs for minutes: a part makes the stops at a sixth of the
// change's calls.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/restore.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/record_damages.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/support/stopped_child.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::at_call;
using test_support::changes_the_disk;
using test_support::stopped_in_child;
using test_support::write_file;
using voucher_fixtures::number;
using Account = Account_number;
using Files = std::map<std::string, std::string>;

std::u8string const book_name = u8"Ravn ApS 2024";

std::vector<Daybook_entry> const daybook = {
    {u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"},
    {u8"2", u8"2024-03-09", u8"Salg", u8"1000", u8"S", u8"", u8"100,00", u8"b"}};

std::vector<Daybook_entry> const invoice_lines = {
    {u8"F1", u8"2024-03-01", u8"Faktura F1", u8"F1", u8"", u8"1.250,00", u8"", u8""},
    {u8"F1", u8"2024-03-01", u8"Faktura F1", u8"1000", u8"S", u8"", u8"1.250,00", u8""}};

Layout chart()
{
  std::istringstream in("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                        "1000;Salg;i;;S\n1100;Varekøb;o;;K\n5600;Debitorer;a;&deb\n5820;Bank;a;b\n"
                        "6000;Salgsmoms;p\n6010;Købsmoms;a\n");
  return Layout(in);
}

Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "S;6000;2020-01-01;25;1;Salgsmoms\nK;6010;2020-01-01;25;1;Købsmoms\n");
  return Vat_codes(in);
}

// The calls a crash can fall between. Opening and closing change nothing
// that the write before or after them does not.
// Every file below the folder with its bytes. Lock files are left out: they
// belong to whoever holds a book, not to the books.
Files files_below(fs::path const& folder)
{
  Files files;
  for (auto const& entry : fs::recursive_directory_iterator(folder)) {
    auto const name = entry.path().lexically_relative(folder).generic_string();
    if (name.ends_with(".lock")) continue;
    files[name] = entry.is_directory() ? std::string("<folder>") : test_support::read_file(entry.path());
  }
  return files;
}

// Every loop in this many parts.
constexpr int parts = 6;

class Book_crash_test : public testing::TestWithParam<int> {
protected:
  Book_crash_test()
  {
    temporary_.allow_late_entries = true;
    fs::create_directory(prepared_ / "bruger");
    fs::create_directory(prepared_ / "ind");
  }

  // The user folder, or another one beside it.
  Ravnbok_user_files user_files(fs::path const& root, std::string const& folder = "bruger") const
  {
    fs::create_directories(root / folder);
    return Ravnbok_user_files(root / folder, u8"Ravnbok version 2.0", u8"Ravnbok 2.0");
  }
  Book open(Ravnbok_user_files& files, std::u8string const& name = book_name) const
  {
    return Book(files, general_, temporary_, name);
  }

  // The book of the prepared user folder: debtor accounting on, one
  // customer, nothing posted.
  Book create(Ravnbok_user_files& files, std::u8string const& name = book_name) const
  {
    return Book(files, general_, temporary_, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(),
                vat_codes(), {}, customers(), {}, {}, {true, Account(5600), Invoice_number(1)}, {});
  }

  static Customers customers()
  {
    Customer customer;
    customer.internal_uuid = "7d1e4a52-9c3b-4f6e-8a21-0b5c3d9e6f10";
    customer.shortcut = u8"ravn";
    customer.name = u8"Ravn & Søn ApS";
    Customers all;
    all.add(customer);
    return all;
  }

  // The book holds invoices 1, 2, ... with these totals, at least `least` of
  // them, each with its posted file; its list is what a whole write makes.
  static void expect_invoices(Book const& book, std::size_t least, std::vector<std::string_view> const& totals)
  {
    auto const count = book.cget_invoices().size();
    ASSERT_TRUE(count >= least && count <= totals.size()) << count;
    EXPECT_EQ(book.get_next_invoice_number(), Invoice_number(static_cast<int>(count) + 1));
    EXPECT_EQ(book.cget_vouchers().get_list().size(), count);
    for (std::size_t n = 1; n <= count; ++n)
      EXPECT_EQ(book.get_balance(Invoice_number(static_cast<int>(n))), Money(totals[n - 1])) << n;
    std::ostringstream whole;
    whole << book.cget_invoices();
    EXPECT_EQ(test_support::read_file(Book_paths(book.cget_owner().get_book_folder()).invoices()), whole.str());
  }

  // The invoice dialogue's store beside the user folder.
  static Daybook_vouchers invoice_store(fs::path const& root, int version)
  {
    return Daybook_vouchers(root / "faktura.csv", root / "faktura", version);
  }

  fs::path input(std::string const& name, std::string_view bytes)
  {
    write_file(prepared_ / "ind" / name, bytes);
    return prepared_ / "ind" / name;
  }

  // A change: given the root of a copy of the prepared folders and its user
  // folder, it opens what it changes and returns the change proper.
  using Change = std::function<std::function<void()>(fs::path const& root, Ravnbok_user_files& files)>;
  // Opens what the change made and checks it is there.
  using Check = std::function<void(fs::path const& root, Ravnbok_user_files& files)>;

  // Runs the change on a copy of the prepared root with the process ended
  // at the n-th file-system call, for this part's share of n = 1, 2, ... up
  // to the change's last call; the last part also lets the change be made
  // whole. After each stop, once every book has been locked as the next
  // start locks it, the user folder is the prepared one byte for byte, and
  // the change is then made again, or else the change is made; either way
  // the check follows. Returns the calls the change makes.
  int stop_at_every_call(Change const& change, Check const& check)
  {
    auto const before = files_below(prepared_ / "bruger");
    auto const root = work_.path();
    test_support::Stop_server server([&] { copy_to(prepared_.path(), root); },
                                     [&] { return prepared(change, root); });
    int const calls = server.calls();
    auto const [first, last] = this_part(calls + 1);
    for (int n = first; n <= last; ++n) {
      SCOPED_TRACE(n);
      bool const stopped_there = server.stopped_at(n);
      EXPECT_EQ(stopped_there, n <= calls);
      if (testing::Test::HasFailure() || !stopped_there) return calls;

      auto files = user_files(root);
      for (auto const& name : files.get_book_names()) files.get_book(name);
      bool const undone = files_below(root / "bruger") == before;
      // Stops before the commit point and after it.
      if (n == 1) {
        EXPECT_TRUE(undone);
      }
      if (n == calls) {
        EXPECT_FALSE(undone);
      }
      if (undone) change(root, files)();
      check(root, files);
      expect_nothing_left(root / "bruger");
      if (testing::Test::HasFailure()) return calls;
    }
    return calls;
  }

  // Stops the change where `at_commit_point` says, then the next start's
  // undo of it at every call in turn, this part's share of them: after each
  // stop, the start after it finds the user folder as prepared, byte for
  // byte. Returns the calls the undo makes.
  int stop_the_undo_at_every_call(Change const& change, std::function<bool(system_calls::call)> const& at_commit_point)
  {
    auto const before = files_below(prepared_ / "bruger");
    test_support::Temp_dir committing;
    auto const root = work_.path();
    copy_to(prepared_.path(), root);
    EXPECT_TRUE(stopped_in_child(prepared(change, root), at_commit_point));
    fs::remove_all(committing.path());
    fs::copy(root, committing.path(), fs::copy_options::recursive);

    auto const undo = [this, root] {
      auto files = user_files(root);
      for (auto const& name : files.get_book_names()) files.get_book(name);
    };
    test_support::Stop_server server([&] { copy_to(committing.path(), root); }, [&] { return undo; });
    int const calls = server.calls();
    auto const [first, last] = this_part(calls + 1);
    for (int m = first; m <= last; ++m) {
      SCOPED_TRACE(m);
      bool const stopped_there = server.stopped_at(m);
      EXPECT_EQ(stopped_there, m <= calls);
      if (testing::Test::HasFailure() || !stopped_there) return calls;
      undo();
      EXPECT_EQ(files_below(root / "bruger"), before);
      if (testing::Test::HasFailure()) return calls;
    }
    return calls;
  }

  // The change stopped at each call of this part in turn and, whenever it
  // leaves a record, the record damaged in each way: the next start then
  // finds the user folder as prepared, or the change made whole as `check`
  // finds it, or refuses the book and leaves every byte as the stop and the
  // damage left it. Returns how many damaged records were refused.
  int damage_the_record_at_every_stop(Change const& change, Check const& check)
  {
    auto const before = files_below(prepared_ / "bruger");
    auto const root = work_.path();
    test_support::Stop_server server([&] { copy_to(prepared_.path(), root); },
                                     [&] { return prepared(change, root); });
    test_support::Temp_dir damaged_dir;
    auto const damaged = damaged_dir.path() / "stop";
    auto const record = fs::path("bruger") / "1" / "~stamdata.csv.intent";
    int refusals = 0;
    auto const [first, last] = this_part(server.calls());
    for (int n = first; n <= last; ++n) {
      SCOPED_TRACE(n);
      EXPECT_TRUE(server.stopped_at(n));
      if (!fs::exists(root / record)) continue;
      for (auto const& damage : record_damages::all()) {
        SCOPED_TRACE(damage.name);
        copy_to(root, damaged);
        write_file(damaged / record, damage.apply(test_support::read_file(damaged / record)));
        auto const stopped = files_below(damaged / "bruger");
        bool refused = false;
        try {
          auto files = user_files(damaged);
          open(files);
        } catch (std::exception const&) {
          refused = true;
        }
        auto const found = files_below(damaged / "bruger");
        if (refused) {
          EXPECT_EQ(found, stopped);
        } else if (found != before) {
          auto files = user_files(damaged);
          check(damaged, files);
          expect_nothing_left(damaged / "bruger");
        }
        refusals += refused ? 1 : 0;
        if (testing::Test::HasFailure()) return refusals;
      }
    }
    return refusals;
  }

  // The call that makes a change count: the removal of its record or, for
  // a record kept in place, its marking done, the last write. Counted as
  // at_call counts.
  int commit_point(Change const& change)
  {
    auto const calls = calls_of(change);
    auto const removed = std::find(calls.begin(), calls.end(), system_calls::call::unlink);
    if (removed != calls.end()) return static_cast<int>(removed - calls.begin()) + 1;
    return static_cast<int>(std::find(calls.rbegin(), calls.rend(), system_calls::call::write).base() - calls.begin());
  }

  // The first and the last of the stops 1 to `stops` that this part makes.
  static std::pair<int, int> this_part(int stops) { return test_support::share_of_stops(stops, GetParam(), parts); }

  // The change as a child makes it in a copy of the prepared root: the user
  // folder and what the change opens first, then the change proper.
  std::function<void()> prepared(Change const& change, fs::path const& root) const
  {
    struct Opened {
      Opened(Book_crash_test const& test, fs::path const& root) : files(test.user_files(root)) {}
      Ravnbok_user_files files;
      std::function<void()> change;
    };
    auto opened = std::make_shared<Opened>(*this, root);
    opened->change = change(root, opened->files);
    return [opened] { opened->change(); };
  }

  // The calls that change the disk, in order, as the change makes them.
  std::vector<system_calls::call> calls_of(Change const& change)
  {
    copy_to(prepared_.path(), work_.path());
    auto const work = prepared(change, work_.path());
    std::vector<system_calls::call> calls;
    system_calls::scoped_fault_hook const hook([&calls](system_calls::call call) {
      if (changes_the_disk(call)) calls.push_back(call);
      return 0;
    });
    work();
    return calls;
  }

  // Copies, not links: the files that only grow are appended to in place,
  // and an undo cuts them back in place.
  static void copy_to(fs::path const& from, fs::path const& root)
  {
    fs::remove_all(root);
    fs::copy(from, root, fs::copy_options::recursive);
  }

  // A daybook of two lines, each with a voucher file.
  void prepare_posting()
  {
    auto files = user_files(prepared_.path());
    auto book = create(files);
    book.update_daybook(daybook);
    book.add_daybook_voucher(number("1"), input("kvittering.pdf", voucher_fixtures::pdf_bytes));
    book.add_daybook_voucher(number("2"), input("kontoudtog.png", voucher_fixtures::png_bytes));
  }

  // The book of prepare_posting() once posting() is made.
  Check posted_check() const
  {
    return [this](fs::path const&, Ravnbok_user_files& files) {
      auto const book = open(files);
      EXPECT_TRUE(book.cget_daybook().empty());
      EXPECT_TRUE(book.cget_daybook_vouchers().empty());
      EXPECT_EQ(book.cget_journaled_daybook_entries().size(), 2u);
      EXPECT_EQ(book.cget_vouchers().get_list().size(), 2u);
      EXPECT_EQ(book.get_balance(Account(5820)), Money("-400,00"));
    };
  }

  std::function<void()> posting(Ravnbok_user_files& files)
  {
    auto book = std::make_shared<Book>(open(files));
    return [book] {
      bool posted = false;
      std::set<Daybook_voucher_record> moved;
      book->commit_daybook_and_vouchers(daybook, posted, moved);
    };
  }

  // No staged or kept file or folder, no record, no lock of a staged
  // folder; every data file matches its sibling.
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

  // The master data rewritten as an older program left it.
  static void make_older(fs::path const& folder, bool read_only = false)
  {
    auto metadata = get_fingerprint_protected_metadata(Book_paths(folder).metadata());
    metadata.set_file_layout_version(3);
    metadata.set_read_only_flag(read_only);
    save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(folder).metadata());
  }

  static Metadata metadata_in(fs::path const& folder)
  {
    return get_fingerprint_protected_metadata(Book_paths(folder).metadata());
  }

  // The last text of the book's journal.
  static std::u8string last_comment(Book const& book) { return book.cget_journal().get_all_entries().back().text; }

  // In memory where the system offers it: each stop writes and syncs dozens
  // of small files. One folder holds the test's and the engine's own.
  test_support::Scoped_env memory_{"TMPDIR", test_support::memory_backed_temporary_folder()};
  test_support::Temp_dir own_;
  test_support::Scoped_env inside_own_{"TMPDIR", own_.path().string()};
  test_support::Temp_dir prepared_;
  test_support::Temp_dir work_;
  General_settings general_;
  Temporary_settings temporary_;
};

TEST_P(Book_crash_test, ADaybookPostingWithVoucherFiles)
{
  prepare_posting();
  int const stops = stop_at_every_call(
      [this](fs::path const&, Ravnbok_user_files& files) { return posting(files); }, posted_check());
  EXPECT_GT(stops, 35);
}

// After a first posting both growing files hold rows, and a book stamped
// often has a lineage too long to write over: the second posting appends
// its rows to all three in place.
TEST_P(Book_crash_test, APostingThatAppendsToTheGrowingFiles)
{
  prepare_posting();
  {
    auto files = user_files(prepared_.path());
    posting(files)();
    auto book = open(files);
    auto const lineage = Book_paths(book.cget_owner().get_book_folder()).lineage();
    while (fs::file_size(lineage) <= 4096) book.save_metadata_and_update_lineage();
  }
  std::vector<Daybook_entry> const more = {
      {u8"3", u8"2024-03-10", u8"Husleje", u8"1100", u8"", u8"300,00", u8"", u8"b"},
      {u8"4", u8"2024-03-11", u8"Salg", u8"1000", u8"S", u8"", u8"50,00", u8"b"}};
  int const stops = stop_at_every_call(
      [this, &more](fs::path const&, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        return [book, &more] {
          bool posted = false;
          std::set<Daybook_voucher_record> moved;
          book->commit_daybook_and_vouchers(more, posted, moved);
        };
      },
      [this](fs::path const&, Ravnbok_user_files& files) {
        auto const book = open(files);
        EXPECT_EQ(book.cget_journaled_daybook_entries().size(), 4u);
        EXPECT_EQ(book.get_balance(Account(5820)), Money("-650,00"));
      });
  EXPECT_GT(stops, 12);
}

// A posting stopped anywhere, its record then cut short, cut to its
// heading, changed in a digit or a length, followed by garbage, or its state
// forged: the book is as before the posting, as after it, or refused with
// nothing changed. Once the record is armed, a damaged one is never let go,
// and a done mark that does not check counts only where every file shows
// the posting made.
TEST_P(Book_crash_test, APostingsRecordDamagedAfterAStop)
{
  prepare_posting();
  int const refusals = damage_the_record_at_every_stop(
      [this](fs::path const&, Ravnbok_user_files& files) { return posting(files); }, posted_check());
  if (GetParam() == parts - 1) {
    EXPECT_GT(refusals, 0);
  }
}

// Undoing a stopped change may be stopped in turn: the next start undoes
// what is left. Stopped at its commit point, a posting has every new file in
// place, so that there is the most to undo.
TEST_P(Book_crash_test, AnUndoStoppedHalfWayIsFinishedByTheNextStart)
{
  prepare_posting();
  Change const posted = [this](fs::path const&, Ravnbok_user_files& files) { return posting(files); };
  int const undo_calls = stop_the_undo_at_every_call(posted, at_call(commit_point(posted)));
  EXPECT_GT(undo_calls, 20);
}

// The same over a posting that appended to the growing files: the undo
// cuts them back, and a start stopped while it does finishes the cut.
TEST_P(Book_crash_test, AnUndoOfAnAppendStoppedHalfWayIsFinishedByTheNextStart)
{
  prepare_posting();
  {
    auto files = user_files(prepared_.path());
    posting(files)();
  }
  std::vector<Daybook_entry> const more = {
      {u8"3", u8"2024-03-10", u8"Husleje", u8"1100", u8"", u8"300,00", u8"", u8"b"}};
  Change const posted = [this, &more](fs::path const&, Ravnbok_user_files& files) {
    auto book = std::make_shared<Book>(open(files));
    return [book, &more] {
      bool posted = false;
      std::set<Daybook_voucher_record> moved;
      book->commit_daybook_and_vouchers(more, posted, moved);
    };
  };
  int const undo_calls = stop_the_undo_at_every_call(posted, at_call(commit_point(posted)));
  EXPECT_GT(undo_calls, 10);
}

TEST_P(Book_crash_test, AnInvoicePostingWithItsDocument)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
    auto store = invoice_store(prepared_.path(), 0);
    store.add(number("F1"), input("faktura.pdf", voucher_fixtures::pdf_bytes));
  }
  Invoice const invoice(customers().get_all().front().internal_uuid, Invoice_number(1), Simple_date(2024, 3, 1),
                        Simple_date(2024, 3, 15), Money("1.250,00"));
  int const stops = stop_at_every_call(
      [&](fs::path const& root, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        auto store = std::make_shared<Daybook_vouchers>(invoice_store(root, 4));
        return [book, store, &invoice] {
          bool committed = false;
          book->commit_invoice(invoice, invoice_lines, *store, true, committed);
        };
      },
      [this](fs::path const&, Ravnbok_user_files& files) {
        auto const book = open(files);
        EXPECT_EQ(book.cget_invoices().size(), 1u);
        EXPECT_EQ(book.get_next_invoice_number(), Invoice_number(2));
        ASSERT_EQ(book.cget_vouchers().get_list().size(), 1u);
        EXPECT_EQ(book.cget_vouchers().get_list().begin()->filename, u8"bilag 00F1-1 faktura.pdf");
        EXPECT_EQ(book.get_balance(Invoice_number(1)), Money("1.250,00"));
      });
  EXPECT_GT(stops, 35);
}

// Two invoices by one open book: the second appends its rows to the
// invoice list and the posted files' list in place. Stopped anywhere, the
// book holds neither, the first, or both, each whole.
TEST_P(Book_crash_test, ASecondInvoiceThatAppendsToTheLists)
{
  auto const second_store = [](fs::path const& root, int version) {
    return Daybook_vouchers(root / "faktura2.csv", root / "faktura2", version);
  };
  {
    auto files = user_files(prepared_.path());
    create(files);
    invoice_store(prepared_.path(), 0).add(number("F1"), input("faktura.pdf", voucher_fixtures::pdf_bytes));
    second_store(prepared_.path(), 0).add(number("F2"), input("faktura 2.pdf", voucher_fixtures::png_bytes));
  }
  auto const uuid = customers().get_all().front().internal_uuid;
  Invoice const first(uuid, Invoice_number(1), Simple_date(2024, 3, 1), Simple_date(2024, 3, 15), Money("1.250,00"));
  Invoice const second(uuid, Invoice_number(2), Simple_date(2024, 3, 2), Simple_date(2024, 3, 16), Money("500,00"));
  std::vector<Daybook_entry> const second_lines = {
      {u8"F2", u8"2024-03-02", u8"Faktura F2", u8"F2", u8"", u8"500,00", u8"", u8""},
      {u8"F2", u8"2024-03-02", u8"Faktura F2", u8"1000", u8"S", u8"", u8"500,00", u8""}};
  int const stops = stop_at_every_call(
      [&](fs::path const& root, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        auto stores = std::make_shared<std::pair<Daybook_vouchers, Daybook_vouchers>>(invoice_store(root, 4),
                                                                                        second_store(root, 4));
        return [book, stores, &first, &second, &second_lines] {
          bool committed = false;
          book->commit_invoice(first, invoice_lines, stores->first, true, committed);
          book->commit_invoice(second, second_lines, stores->second, true, committed);
        };
      },
      [this](fs::path const&, Ravnbok_user_files& files) { expect_invoices(open(files), 1, {"1.250,00", "500,00"}); });
  EXPECT_GT(stops, 70);
}

// Two invoices by a book just opened, its lists holding one invoice as the
// book writes them: the first appends its rows to the invoice list and the
// posted files' list in place, as the second does. Stopped anywhere, the
// book holds neither new one, the first, or both, each whole.
TEST_P(Book_crash_test, TwoInvoicesThatAppendToTheListsOfABookJustOpened)
{
  auto const store = [](fs::path const& root, int n, int version) {
    auto const name = "faktura" + std::to_string(n);
    return Daybook_vouchers(root / (name + ".csv"), root / name, version);
  };
  auto const uuid = customers().get_all().front().internal_uuid;
  auto const invoice = [&uuid](int n, std::string const& total) {
    return Invoice(uuid, Invoice_number(n), Simple_date(2024, 3, n), Simple_date(2024, 3, n + 14), Money(total));
  };
  auto const lines = [](int n, std::u8string const& total) {
    auto const number = u8"F" + string_to_u8string(std::to_string(n));
    auto const date = u8"2024-03-0" + string_to_u8string(std::to_string(n));
    return std::vector<Daybook_entry>{{number, date, u8"Faktura " + number, number, u8"", total, u8"", u8""},
                                      {number, date, u8"Faktura " + number, u8"1000", u8"S", u8"", total, u8""}};
  };
  {
    auto files = user_files(prepared_.path());
    auto book = create(files);
    auto first = store(prepared_.path(), 1, 0);
    first.add(number("F1"), input("faktura.pdf", voucher_fixtures::pdf_bytes));
    bool committed = false;
    book.commit_invoice(invoice(1, "1.250,00"), invoice_lines, first, true, committed);
    ASSERT_TRUE(committed);
    store(prepared_.path(), 2, 0).add(number("F2"), input("faktura 2.pdf", voucher_fixtures::png_bytes));
    store(prepared_.path(), 3, 0).add(number("F3"), input("faktura 3.pdf", voucher_fixtures::pdf_bytes));
  }
  Invoice const second = invoice(2, "500,00");
  Invoice const third = invoice(3, "75,00");
  auto const second_lines = lines(2, u8"500,00");
  auto const third_lines = lines(3, u8"75,00");
  int const stops = stop_at_every_call(
      [&](fs::path const& root, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        auto stores = std::make_shared<std::pair<Daybook_vouchers, Daybook_vouchers>>(store(root, 2, 4),
                                                                                        store(root, 3, 4));
        return [book, stores, &second, &third, &second_lines, &third_lines] {
          bool committed = false;
          book->commit_invoice(second, second_lines, stores->first, true, committed);
          book->commit_invoice(third, third_lines, stores->second, true, committed);
        };
      },
      [this](fs::path const&, Ravnbok_user_files& files) {
        expect_invoices(open(files), 1, {"1.250,00", "500,00", "75,00"});
      });
  EXPECT_GT(stops, 70);
}

TEST_P(Book_crash_test, AChartEdit)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
  }
  auto const account = Account_description(Account(2000), u8"Husleje", Account_type::expense,
                                           std::vector<std::u8string>{}, u8"",
                                           Account(), false, ERST_number());
  int const stops = stop_at_every_call(
      [&](fs::path const&, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        return [book, &account] { book->add_account(account); };
      },
      [this](fs::path const&, Ravnbok_user_files& files) {
        EXPECT_TRUE(open(files).cget_layout().get_account_description(Account(2000)).is_valid());
      });
  EXPECT_GT(stops, 15);
}

TEST_P(Book_crash_test, ABookCreation)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
  }
  int const stops = stop_at_every_call(
      [this](fs::path const&, Ravnbok_user_files& files) {
        return [this, &files] { create(files, u8"Ny bog"); };
      },
      [this](fs::path const& root, Ravnbok_user_files& files) {
        EXPECT_EQ(files.get_book_names(), (std::vector<std::u8string>{u8"Ny bog", book_name}));
        EXPECT_EQ(files.internal_get_book_folder(u8"Ny bog"), root / "bruger" / "2");
        EXPECT_EQ(open(files, u8"Ny bog").cget_journal().get_all_entries().size(), 1u);
      });
  EXPECT_GT(stops, 70);
}

TEST_P(Book_crash_test, ARename)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
  }
  std::u8string const new_name = u8"Ravn & Søn ApS 2024";
  int const stops = stop_at_every_call(
      [&](fs::path const&, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        return [book, &new_name] { book->rename(new_name); };
      },
      [&](fs::path const&, Ravnbok_user_files& files) {
        EXPECT_EQ(files.get_book_names(), std::vector<std::u8string>{new_name});
        EXPECT_EQ(open(files, new_name).cget_journal().get_all_entries().back().text,
                  u8"Regnskabets navn ændret fra '" + book_name + u8"' til '" + new_name + u8"'");
      });
  EXPECT_GT(stops, 12);
}

// An older book is upgraded when it is opened: a copy of its folder is
// written in the new version and takes the folder's place.
TEST_P(Book_crash_test, AnUpgradeAtOpening)
{
  prepare_posting();
  {
    auto files = user_files(prepared_.path());
    posting(files)();
  }
  make_older(prepared_ / "bruger" / "1");
  int const stops = stop_at_every_call(
      [this](fs::path const&, Ravnbok_user_files& files) { return [this, &files] { open(files); }; },
      [this](fs::path const& root, Ravnbok_user_files& files) {
        EXPECT_EQ(metadata_in(root / "bruger" / "1").get_file_layout_version(), 4);
        auto const book = open(files);
        EXPECT_FALSE(book.changed());
        EXPECT_EQ(book.cget_vouchers().get_list().size(), 2u);
        EXPECT_EQ(book.get_balance(Account(5820)), Money("-400,00"));
      });
  EXPECT_GT(stops, 40);
}

// Stopped at its commit point, the upgrade has the new folder in place and
// the old one under its kept name: undoing it moves the new one away first.
TEST_P(Book_crash_test, AnUndoOfAnUpgradeStoppedHalfWayIsFinishedByTheNextStart)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
  }
  make_older(prepared_ / "bruger" / "1");
  Change const upgrade = [this](fs::path const&, Ravnbok_user_files& files) {
    return [this, &files] { open(files); };
  };
  // The upgrade's last unlink is that of its record: the commit point.
  auto const calls = calls_of(upgrade);
  auto const record_removed =
      std::find(calls.rbegin(), calls.rend(), system_calls::call::unlink).base() - calls.begin();
  int const undo_calls = stop_the_undo_at_every_call(upgrade, at_call(static_cast<int>(record_removed)));
  EXPECT_GE(undo_calls, 3);
}

TEST_P(Book_crash_test, LiftingTheWriteProtectionOfAnOlderBook)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
  }
  make_older(prepared_ / "bruger" / "1", true);
  int const stops = stop_at_every_call(
      [this](fs::path const&, Ravnbok_user_files& files) {
        auto book = std::make_shared<Book>(open(files));
        return [book] { book->set_read_only(false); };
      },
      [this](fs::path const& root, Ravnbok_user_files& files) {
        auto const metadata = metadata_in(root / "bruger" / "1");
        EXPECT_EQ(metadata.get_file_layout_version(), 4);
        EXPECT_FALSE(metadata.get_read_only_flag());
        EXPECT_EQ(last_comment(open(files)), u8"Skrivebeskyttelse ophævet");
      });
  EXPECT_GT(stops, 25);
}

// The current books in folders 1 and 3 give way to the two books of an
// unpacked system backup, which take folders 1 and 2.
TEST_P(Book_crash_test, ASystemRestore)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
    create(files, u8"Gammel");
    create(files, u8"Tredje");
    files.remove_book_folder(u8"Gammel");
    auto unpacked = user_files(prepared_.path(), "udpakket");
    create(unpacked, u8"X");
    create(unpacked, u8"Y");
  }
  int const stops = stop_at_every_call(
      [](fs::path const& root, Ravnbok_user_files& files) {
        return [&files, unpacked = root / "udpakket"] { files.restore_system(unpacked); };
      },
      [this](fs::path const& root, Ravnbok_user_files& files) {
        EXPECT_EQ(files.get_book_names(), (std::vector<std::u8string>{u8"X", u8"Y"}));
        EXPECT_EQ(files.internal_get_book_folder(u8"Y"), root / "bruger" / "2");
        EXPECT_FALSE(fs::exists(root / "bruger" / "3"));
        for (auto const* name : {u8"X", u8"Y"}) EXPECT_EQ(open(files, name).get_book_name(), name);
      });
  EXPECT_GT(stops, 40);
}

// The book backed up, then changed: the backup takes its place.
TEST_P(Book_crash_test, ARestoreOverTheBook)
{
  {
    auto files = user_files(prepared_.path());
    auto book = create(files);
    fs::copy(prepared_ / "bruger" / "1", prepared_ / "kopi", fs::copy_options::recursive);
    book.add_journal_comment(u8"efter kopien", Transaction_or_invoice_number());
    create(files, u8"Andet");
  }
  int const stops = stop_at_every_call(
      [this](fs::path const& root, Ravnbok_user_files& files) {
        return [this, &files, backup = root / "kopi"] { restore_book(files, general_, temporary_, backup, true); };
      },
      [this](fs::path const& root, Ravnbok_user_files& files) {
        EXPECT_EQ(files.internal_get_book_folder(book_name), root / "bruger" / "1");
        EXPECT_EQ(files.get_book_names(), (std::vector<std::u8string>{u8"Andet", book_name}));
        auto const book = open(files);
        EXPECT_EQ(last_comment(book), u8"Indlæst fra sikkerhedskopi");
        for (auto const& entry : book.cget_journal().get_all_entries()) EXPECT_NE(entry.text, u8"efter kopien");
      });
  EXPECT_GT(stops, 40);
}

TEST_P(Book_crash_test, ARestoreAsANewBook)
{
  {
    auto files = user_files(prepared_.path());
    create(files);
    auto other = user_files(prepared_.path(), "andet");
    create(other, u8"Ny bog");
  }
  int const stops = stop_at_every_call(
      [this](fs::path const& root, Ravnbok_user_files& files) {
        return [this, &files, backup = root / "andet" / "1"] {
          restore_book(files, general_, temporary_, backup, false);
        };
      },
      [this](fs::path const&, Ravnbok_user_files& files) {
        EXPECT_EQ(files.get_book_names(), (std::vector<std::u8string>{u8"Ny bog", book_name}));
        EXPECT_EQ(last_comment(open(files, u8"Ny bog")), u8"Indlæst fra sikkerhedskopi");
      });
  EXPECT_GT(stops, 40);
}

INSTANTIATE_TEST_SUITE_P(Stops, Book_crash_test, testing::Range(0, parts), test_support::part_names(parts));

}  // namespace
}  // namespace quorix
