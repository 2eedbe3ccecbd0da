#include "ravnbok_engine/book.hpp"

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "quorix/csv.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/daybook_check.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/scratch_folder.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using book_folders::tree;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;
using voucher_fixtures::number;
namespace fs = std::filesystem;
using namespace std::literals;

namespace {

using Account = Account_number;
using Files = std::map<std::string, std::string>;

constexpr std::string_view chart_text =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Salg;i;;S\n"
    "1100;Varekøb;o;;K\n"
    "5600;Debitorer;a;&deb\n"
    "5820;Bank;a;b\n"
    "6000;Salgsmoms;p\n"
    "6010;Købsmoms;a\n";

constexpr std::string_view vat_text =
    "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
    "S;6000;2020-01-01;25;1;Salgsmoms\n"
    "K;6010;2020-01-01;25;1;Købsmoms\n";

Money kr(std::string_view text) { return Money(text); }

std::vector<Daybook_entry> invoice_lines(std::u8string const& number, std::u8string const& date,
                                         std::u8string const& amount, bool credit_note)
{
  std::u8string const debit = credit_note ? u8"" : amount;
  std::u8string const credit = credit_note ? amount : u8"";
  return {{number, date, u8"Faktura " + number, number, u8"", debit, credit, u8""},
          {number, date, u8"Faktura " + number, u8"1000", u8"S", credit, debit, u8""}};
}

// Everything a reader of the book sees of what posting changes.
struct Book_state {
  explicit Book_state(Book const& book)
      : journal(book.cget_journal().get_all_entries()),
        posted(book.cget_journaled_daybook_entries()),
        daybook(book.cget_daybook()),
        vouchers(book.cget_vouchers().get_list()),
        daybook_vouchers(book.cget_daybook_vouchers().get_list()),
        metadata(book.get_metadata().metadata_map),
        next_invoice_number(book.get_next_invoice_number()),
        has_post_close(book.has_post_close_daybook_entries())
  {
    std::ostringstream out;
    out << book.cget_invoices();
    invoices = out.str();
  }
  friend bool operator==(Book_state const&, Book_state const&) = default;

  std::vector<Journal_entry> journal;
  std::vector<Journaled_daybook_entry> posted;
  std::vector<Daybook_entry> daybook;
  std::set<Voucher_record> vouchers;
  std::set<Daybook_voucher_record> daybook_vouchers;
  std::map<std::u8string, std::u8string> metadata;
  Invoice_number next_invoice_number;
  bool has_post_close;
  std::string invoices;
};

std::vector<std::u8string> comments(Book const& book)
{
  std::vector<std::u8string> texts;
  for (auto const& entry : book.cget_journal().get_all_entries())
    if (entry.is_comment()) texts.push_back(entry.text);
  return texts;
}

class Posting_test : public testing::Test {
protected:
  Posting_test()
  {
    // The dates of the tests lie long back.
    temporary.allow_late_entries = true;
    ravn.assign_uuid();
    ravn.shortcut = u8"ravn";
    ravn.name = u8"Ravn & Søn ApS";
    fs::create_directory(dir / "ind");
  }

  Book create(std::u8string const& name = u8"Ravn ApS 2024")
  {
    Customers customers;
    customers.add(ravn);
    std::istringstream chart{std::string(chart_text)};
    std::istringstream vat{std::string(vat_text)};
    return Book(user_files, general, temporary, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                Layout(chart), Vat_codes(vat), {}, customers, {}, {}, {true, Account(5600), Invoice_number(1)}, {});
  }

  Book open(std::u8string const& name = u8"Ravn ApS 2024") { return Book(user_files, general, temporary, name); }

  static fs::path folder_of(Book const& book) { return book.cget_owner().get_book_folder(); }

  // The file holds what writing it whole makes, and its sibling agrees.
  static void expect_written_whole(fs::path const& file, std::string const& whole)
  {
    EXPECT_EQ(read_file(file), whole) << file;
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(file, false)) << file;
  }

  // A file the user picks, outside the book.
  fs::path input(std::string const& name, std::string_view bytes = voucher_fixtures::pdf_bytes)
  {
    write_file(dir / "ind" / name, bytes);
    return dir / "ind" / name;
  }

  Invoice invoice(int n, Simple_date date, std::string_view total) const
  {
    return Invoice(ravn.internal_uuid, Invoice_number(n), date, date + Simple_date::Days(14), kr(total));
  }

  static void put_back(fs::path const& folder, Files const& files)
  {
    for (auto const& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    for (auto const& [name, content] : files) {
      if (content == "<folder>")
        fs::create_directories(folder / name);
      else
        write_file(folder / name, content);
    }
  }

  // Runs the operation with the n-th hooked system call failing, for n = 1,
  // 2, ... until no call fails any more. A failed operation must leave the
  // user folder and the book exactly as they were; one that lives with its
  // fault (a folder that could not be synced) must be whole, and is then
  // undone for the next try. Where links are refused, a kept file is a copy
  // instead. Returns how many calls were made.
  int fail_each_call_in_turn(std::optional<Book>& book, std::function<void(Book&)> const& operation,
                             int link_error = 0)
  {
    auto const name = book->get_book_name();
    auto const files = tree(home.path());
    Book_state const state(*book);
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      bool met = false;
      bool failed = false;
      {
        system_calls::scoped_fault_hook hook([&met, n, link_error, calls = 0](system_calls::call c) mutable {
          if (c == system_calls::call::link && link_error != 0) return link_error;
          met = met || ++calls == n;
          return calls == n ? EIO : 0;
        });
        try {
          operation(*book);
        } catch (std::runtime_error const&) {
          failed = true;
        }
      }
      if (!met) return n - 1;
      if (!failed) {
        Book_state const done(*book);
        book.reset();
        EXPECT_TRUE(Book_state(open(name)) == done);
        put_back(home.path(), files);
        book = open(name);
        continue;
      }
      if (tree(home.path()) != files) {
        ADD_FAILURE() << "a failed change left the folder changed";
        return n;
      }
      if (!(Book_state(*book) == state)) {
        ADD_FAILURE() << "a failed change left the book changed";
        return n;
      }
    }
  }

  test_support::Scoped_env temporary_folder{
      "TMPDIR", ::access("/dev/shm", W_OK) == 0 ? std::optional<std::string>("/dev/shm") : std::nullopt};
  Temp_dir dir;
  Temp_dir home;
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
  Customer ravn;
};

TEST_F(Posting_test, InvoicesCreditNoteAndADaybookWithVatAndFilesArePostedAndEverythingAgrees)
{
  std::optional<Book> book = create();
  auto const folder = folder_of(*book);

  // An invoice issued with its PDF, a credit note recorded without a file.
  Daybook_vouchers invoice_files(dir / "faktura.csv", dir / "faktura", 0);
  invoice_files.add(number("F1"), input("faktura 1.pdf"));
  Daybook_vouchers no_files(dir / "ingen.csv", dir / "ingen", 0);
  bool committed = false;
  book->commit_invoice(invoice(1, Simple_date(2024, 3, 1), "1.250,00"),
                       invoice_lines(u8"F1", u8"2024-03-01", u8"1.250,00", false), invoice_files, true, committed);
  EXPECT_TRUE(committed);
  EXPECT_TRUE(invoice_files.empty());
  book->commit_invoice(invoice(2, Simple_date(2024, 3, 5), "-250,00"),
                       invoice_lines(u8"F2", u8"2024-03-05", u8"250,00", true), no_files, false, committed);
  EXPECT_TRUE(committed);

  // A purchase with VAT, the invoice paid and the credit note paid out; two
  // files for the purchase, one for the payment, one not numbered yet.
  book->add_daybook_voucher(number("1"), input("kvittering.pdf"));
  book->add_daybook_voucher(number("1"), input("kvittering bagside.png", voucher_fixtures::png_bytes));
  book->add_daybook_voucher(number("2"), input("kontoudtog.pdf", "%PDF-1.4\nkontoudtog"));
  book->add_daybook_voucher(Transaction_or_invoice_number(), input("ukendt.pdf"));
  std::vector<Daybook_entry> const daybook = {
      {u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"},
      {u8"2", u8"2024-03-10", u8"Indbetaling", u8"b", u8"", u8"1.250,00", u8"", u8"F1"},
      {u8"3", u8"2024-03-12", u8"Udbetaling", u8"b", u8"", u8"", u8"250,00", u8"F2"},
  };
  auto const lineage_before = get_fingerprint_protected_lineage(folder / u8"slægtslinje.csv"sv);
  bool posted = false;
  std::set<Daybook_voucher_record> moved;
  book->commit_daybook_and_vouchers(daybook, posted, moved);
  EXPECT_TRUE(posted);
  EXPECT_EQ(moved.size(), 3u);

  // One posting, one new identity.
  auto const lineage_after = get_fingerprint_protected_lineage(folder / u8"slægtslinje.csv"sv);
  EXPECT_EQ(lineage_after.compare(lineage_before), lineage_before.compare(lineage_after) + 1);

  EXPECT_TRUE(book->get_balance(Invoice_number(1)).is_null());
  EXPECT_TRUE(book->get_balance(Invoice_number(2)).is_null());
  EXPECT_TRUE(book->get_balance(Account(5600)).is_null());
  EXPECT_EQ(book->get_balance(Account(5820)), kr("500,00"));
  EXPECT_EQ(book->get_balance(Account(1000)), kr("-800,00"));
  EXPECT_EQ(book->get_balance(Account(6000)), kr("-200,00"));
  EXPECT_EQ(book->get_balance(Account(1100)), kr("400,00"));
  EXPECT_EQ(book->get_balance(Account(6010)), kr("100,00"));

  auto const customer = u8"Ravn & Søn ApS, (" + string_to_u8string(ravn.internal_uuid) + u8")";
  EXPECT_EQ(comments(*book), (std::vector<std::u8string>{
                                 u8"Regnskab oprettet",
                                 u8"udstedt til " + customer,
                                 u8"Bilagsfil 'bilag 00F1-1 faktura 1.pdf'",
                                 u8"registreret for " + customer,
                                 u8"Bilagsfil 'bilag 0001-1 kvittering bagside.png'",
                                 u8"Bilagsfil 'bilag 0001-2 kvittering.pdf'",
                                 u8"Bilagsfil 'bilag 0002-1 kontoudtog.pdf'",
                             }));

  // The posted lines carry the stamp of the journal lines they made.
  auto const& lines = book->cget_journaled_daybook_entries();
  ASSERT_EQ(lines.size(), 7u);
  auto const stamp = book->cget_journal().get_entries_for_transaction(number("1")).at(0).timestamp;
  for (std::size_t i = 0; i < daybook.size(); ++i) {
    EXPECT_EQ(lines[4 + i].entry, daybook[i]);
    EXPECT_EQ(lines[4 + i].posted, stamp);
  }
  EXPECT_TRUE(book->cget_daybook().empty());
  EXPECT_TRUE(read_daybook(folder / u8"kassekladde.csv"sv, 4).empty());

  std::map<std::u8string, std::string> const expected_files = {
      {u8"bilag 00F1-1 faktura 1.pdf", std::string(voucher_fixtures::pdf_bytes)},
      {u8"bilag 0001-1 kvittering bagside.png", std::string(voucher_fixtures::png_bytes)},
      {u8"bilag 0001-2 kvittering.pdf", std::string(voucher_fixtures::pdf_bytes)},
      {u8"bilag 0002-1 kontoudtog.pdf", "%PDF-1.4\nkontoudtog"}};
  ASSERT_EQ(book->cget_vouchers().get_list().size(), expected_files.size());
  for (auto const& record : book->cget_vouchers().get_list()) {
    auto const path = folder / u8"bilag"sv / record.filename;
    EXPECT_EQ(read_file(path), expected_files.at(record.filename));
    EXPECT_EQ(record.check, file_fingerprint::get_fingerprint(path));
  }
  ASSERT_EQ(book->cget_daybook_vouchers().get_list().size(), 1u);
  EXPECT_FALSE(book->cget_daybook_vouchers().get_list().begin()->transaction_number.is_valid());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "kladdebilag"), fs::directory_iterator()), 1);

  EXPECT_EQ(book->cget_invoices().size(), 2u);
  EXPECT_EQ(book->get_next_invoice_number(), Invoice_number(3));
  EXPECT_EQ(book->get_metadata().get_next_invoice_number(), Invoice_number(3));

  Book_state const posted_state(*book);
  book.reset();
  EXPECT_TRUE(Book_state(open()) == posted_state);
}

// A posting replaces several files one after the other. Stopped between two
// of them, the journal could hold the lines while the daybook still held
// them too, to be posted twice, or voucher files could be copied without
// their record.
TEST_F(Posting_test, ADaybookPostingStoppedAtAnyStepLeavesTheBookAsItWas)
{
  struct Mode {
    std::u8string book;
    int link_error;
  };
  for (auto const& mode : {Mode{u8"Med hårde links", 0}, Mode{u8"Uden hårde links", EPERM}}) {
    SCOPED_TRACE(u8string_to_string(mode.book));
    std::optional<Book> book = create(mode.book);
    book->add_daybook_voucher(number("1"), input("kvittering.pdf"));
    book->add_daybook_voucher(number("2"), input("kontoudtog.png", voucher_fixtures::png_bytes));
    // Typed lines that the daybook file does not hold yet.
    std::vector<Daybook_entry> const daybook = {
        {u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"},
        {u8"2", u8"2024-03-09", u8"Salg", u8"1000", u8"S", u8"", u8"100,00", u8"b"}};
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    int const calls = fail_each_call_in_turn(
        book, [&](Book& b) { b.commit_daybook_and_vouchers(daybook, posted, moved); }, mode.link_error);
    EXPECT_GT(calls, 60);
    EXPECT_TRUE(posted);
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(book->cget_vouchers().get_list().size(), 2u);
    EXPECT_EQ(book->cget_journaled_daybook_entries().size(), 2u);
    EXPECT_TRUE(book->cget_daybook_vouchers().empty());
    for (auto const& entry : fs::recursive_directory_iterator(folder_of(*book)))
      EXPECT_NE(entry.path().extension(), ".keep");
  }
}

// An invoice posted without its document would be a posting whose voucher
// the book never holds: the invoice and its files are one change.
// The journal and the posted lines only grow: a posting begins their new
// files with the old ones' bytes and writes only its own rows. The files
// must be what writing them whole gives, also when the file on disk is
// another than the one the book read or wrote last, or is not as the
// program writes it (an older program's line ends), and after a posting
// that failed half-way.
TEST_F(Posting_test, TheGrowingFilesAreAlwaysWhatAWholeWriteWouldMake)
{
  std::optional<Book> book = create();
  Book_paths const paths(folder_of(*book));
  int voucher = 0;
  auto const post = [&] {
    auto const first = string_to_u8string(std::to_string(++voucher));
    auto const second = string_to_u8string(std::to_string(++voucher));
    std::vector<Daybook_entry> const lines = {
        {first, u8"2024-03-08", u8"Varekøb \"Ærø\"", u8"1100", u8"K", u8"1.500,25", u8"", u8"b"},
        {second, u8"2024-03-09", u8"Salg", u8"1000", u8"S", u8"", u8"100,00", u8"b"}};
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    book->commit_daybook_and_vouchers(lines, posted, moved);
    EXPECT_TRUE(posted);
  };
  auto const expect_whole = [&](std::string const& when) {
    SCOPED_TRACE(when);
    std::ostringstream journal;
    journal << book->cget_journal();
    std::ostringstream posted;
    posted << book->cget_journaled_daybook_entries();
    expect_written_whole(paths.journal(), journal.str());
    expect_written_whole(paths.journaled_daybook_entries(), posted.str());
  };

  post();
  expect_whole("after the first posting");
  post();
  expect_whole("after a posting that appended");

  // The same bytes in another file, as a restore or a copy leaves them.
  auto const bytes = read_file(paths.journal());
  fs::remove(paths.journal());
  write_file(paths.journal(), bytes);
  post();
  expect_whole("after the file was replaced behind the book");

  book.reset();
  book = open();
  post();
  expect_whole("after opening");

  // Lines ended as another system ends them: read alike, but not the bytes
  // that the book writes, so the next posting writes the file whole.
  book.reset();
  auto text = read_file(paths.journal());
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, 1, '\r');
  write_file(paths.journal(), text);
  file_fingerprint::update_fingerprint_file(paths.journal());
  book = open();
  post();
  expect_whole("after opening a file with other line ends");

  {
    system_calls::scoped_fault_hook hook([calls = 0](system_calls::call c) mutable {
      return c == system_calls::call::fsync && ++calls == 2 ? EIO : 0;
    });
    EXPECT_THROW(post(), std::runtime_error);
  }
  expect_whole("after a posting that failed");
  post();
  expect_whole("after a posting that followed a failed one");

  auto const entries = book->cget_journal().get_all_entries();
  book.reset();
  EXPECT_EQ(open().cget_journal().get_all_entries(), entries);
}

// The invoice list and the posted files' list grow at their ends with each
// invoice, and only what an invoice adds is written, also by the first
// invoice of a book just opened when its lists are as the book writes them;
// whatever comes between, each file is what writing it whole would make.
TEST_F(Posting_test, TheInvoiceAndVoucherListsAreAlwaysWhatAWholeWriteWouldMake)
{
  std::optional<Book> book = create();
  Book_paths const paths(folder_of(*book));
  Scratch_folder const scratch(dir.path());
  auto const post = [&](int n) {
    auto const text = string_to_u8string("F" + std::to_string(n));
    Daybook_vouchers files(dir / "faktura.csv", dir / "faktura", 0);
    files.add(number(u8string_to_string(text)), input("Faktura " + std::to_string(n) + ".pdf"));
    bool committed = false;
    auto const date = Simple_date(2024, 3, 1) + Simple_date::Days(n - 1);
    book->commit_invoice(invoice(n, date, "100,00"),
                         invoice_lines(text, string_to_u8string(date.iso()), u8"100,00", false), files, true,
                         committed);
  };
  auto const expect_whole = [&](std::string const& when) {
    SCOPED_TRACE(when);
    std::ostringstream invoices;
    invoices << book->cget_invoices();
    std::ostringstream vouchers;
    csv::Writer writer(vouchers, {u8"bilagsnummer", u8"filnavn", u8"check"}, csv::danish_traits());
    for (auto const& record : book->cget_vouchers().get_list())
      writer.put({record.transaction_number.to_u8string(), record.filename, string_to_u8string(record.check)});
    expect_written_whole(paths.invoices(), invoices.str());
    expect_written_whole(paths.vouchers(), vouchers.str());
  };

  post(1);
  expect_whole("after the first invoice");
  post(2);
  expect_whole("after an invoice that appended");

  // A lower number comes between rows already written.
  book->change_next_invoice_number(Invoice_number(9));
  post(9);
  book->change_next_invoice_number(Invoice_number(5));
  post(5);
  expect_whole("after an invoice numbered below the last");

  // A renamed file changes a row before the end.
  auto const first = *book->cget_vouchers().get_list().begin();
  book->rename_voucher(first, u8"Faktura et");
  expect_whole("after a rename");
  book->change_next_invoice_number(Invoice_number(10));
  post(10);
  expect_whole("after an invoice that followed a rename");

  {
    system_calls::scoped_fault_hook hook([calls = 0](system_calls::call c) mutable {
      return c == system_calls::call::fsync && ++calls == 2 ? EIO : 0;
    });
    EXPECT_THROW(post(11), std::runtime_error);
  }
  expect_whole("after an invoice that failed");
  post(11);
  expect_whole("after an invoice that followed a failed one");

  book.reset();
  book = open();
  post(12);
  expect_whole("after opening");
  EXPECT_EQ(book->cget_invoices().size(), 7u);

  // Lists longer than a file that is written over in place: writing one
  // whole stages a second file, which the calls made tell.
  for (int n = 13; n <= 70; ++n) post(n);
  ASSERT_GT(fs::file_size(paths.invoices()), 4096u);
  ASSERT_GT(fs::file_size(paths.vouchers()), 4096u);
  auto const calls_of_invoice = [&](int n) {
    std::map<system_calls::call, int> calls;
    system_calls::scoped_fault_hook hook([&calls](system_calls::call c) {
      ++calls[c];
      return 0;
    });
    post(n);
    return calls;
  };

  // Read as written, the lists are known as if this process had written
  // them: the first invoice appends. (The first change of a book opened
  // makes the record that later ones take up: another change goes first.)
  book.reset();
  book = open();
  book->change_next_invoice_number(Invoice_number(80));
  auto const first_after_opening = calls_of_invoice(80);
  expect_whole("after opening lists as written");

  // Read alike but not as the book writes them: a field without its
  // quotes, rows out of their order. The first invoice writes both whole,
  // the next one appends.
  book.reset();
  auto const edit_lines = [](fs::path const& file, std::function<void(std::vector<std::string>&)> const& edit) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line + '\n');
    edit(lines);
    std::string text;
    for (auto const& line : lines) text += line;
    write_file(file, text);
    file_fingerprint::update_fingerprint_file(file);
  };
  edit_lines(paths.invoices(), [](std::vector<std::string>& lines) {
    auto& row = lines.at(1);
    ASSERT_TRUE(row.starts_with('"')) << row;
    row.erase(row.find('"', 1), 1);
    row.erase(0, 1);
  });
  edit_lines(paths.vouchers(), [](std::vector<std::string>& lines) { std::swap(lines.at(1), lines.at(2)); });
  book = open();
  post(81);
  expect_whole("after opening lists not as written");
  auto const appended = calls_of_invoice(82);
  expect_whole("after an invoice that followed a whole write");

  // A whole write would have staged a file of each list besides.
  EXPECT_EQ(first_after_opening, appended);

  // After a failed invoice nothing is known of the lists: the next one
  // writes both whole, which grow in place as the change is made, and is
  // then known as the file it grew, so that the one after appends.
  {
    system_calls::scoped_fault_hook hook([calls = 0](system_calls::call c) mutable {
      return c == system_calls::call::fsync && ++calls == 2 ? EIO : 0;
    });
    EXPECT_THROW(post(83), std::runtime_error);
  }
  post(83);
  expect_whole("after an invoice written whole that grew in place");
  EXPECT_EQ(calls_of_invoice(84), appended);
  expect_whole("after an invoice that followed one grown in place");
  EXPECT_EQ(book->cget_invoices().size(), 70u);
}

// An invoice is one change as a posting is: its record armed and marked
// done, its files synced together, the folders that got new names.
TEST_F(Posting_test, AnInvoiceIsCommittedWithItsFilesSyncedTogether)
{
  std::optional<Book> book = create();
  // The dialogue's store of the invoice's document is scratch, as in the
  // program: only the book's syncs are counted.
  Scratch_folder const scratch(dir.path());
  Daybook_vouchers files(dir / "faktura.csv", dir / "faktura", 0);
  files.add(number("F1"), input("faktura.pdf"));
  auto const lines = invoice_lines(u8"F1", u8"2024-03-01", u8"1.250,00", false);
  int syncs = 0;
  bool committed = false;
  {
    system_calls::scoped_fault_hook hook([&syncs](system_calls::call c) {
      if (c == system_calls::call::fsync) ++syncs;
      return 0;
    });
    book->commit_invoice(invoice(1, Simple_date(2024, 3, 1), "1.250,00"), lines, files, true, committed);
  }
  EXPECT_TRUE(committed);
  EXPECT_LE(syncs, 6);
}

TEST_F(Posting_test, AnInvoiceIsPostedWithItsFilesWholeOrNotAtAll)
{
  std::optional<Book> book = create();
  Daybook_vouchers files(dir / "faktura.csv", dir / "faktura", 0);
  files.add(number("F1"), input("faktura.pdf"));
  auto const lines = invoice_lines(u8"F1", u8"2024-03-01", u8"1.250,00", false);
  Daybook_vouchers const files_as_given = files;
  auto const home_before = tree(home.path());
  auto const dir_before = tree(dir.path());
  Book_state const state_before(*book);

  int failures = 0;
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    bool committed = false;
    bool met = false;
    bool failed = false;
    {
      system_calls::scoped_fault_hook hook([&met, n, calls = 0](system_calls::call) mutable {
        met = met || ++calls == n;
        return calls == n ? EIO : 0;
      });
      try {
        book->commit_invoice(invoice(1, Simple_date(2024, 3, 1), "1.250,00"), lines, files, true, committed);
      } catch (std::runtime_error const&) {
        failed = true;
      }
    }
    if (!met) break;
    if (failed) {
      ++failures;
      ASSERT_FALSE(committed);
      ASSERT_EQ(tree(dir.path()), dir_before);
      ASSERT_EQ(tree(home.path()), home_before);
      ASSERT_TRUE(Book_state(*book) == state_before);
      continue;
    }
    // Posted with its document, whatever became of the dialogue's scratch
    // store after that; undone for the next try.
    ASSERT_TRUE(committed);
    ASSERT_TRUE(files.empty());
    ASSERT_EQ(book->get_next_invoice_number(), Invoice_number(2));
    ASSERT_EQ(book->cget_vouchers().get_list().size(), 1u);
    Book_state const posted_state(*book);
    book.reset();
    ASSERT_TRUE(Book_state(open()) == posted_state);
    put_back(home.path(), home_before);
    put_back(dir.path(), dir_before);
    files = files_as_given;
    book = open();
  }
  EXPECT_GT(failures, 50);
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(book->cget_vouchers().get_list().size(), 1u);
  EXPECT_EQ(book->cget_vouchers().get_list().begin()->filename, u8"bilag 00F1-1 faktura.pdf");
  EXPECT_FALSE(fs::exists(dir / "faktura" / files_as_given.get_list().begin()->storage_filename));
}

TEST_F(Posting_test, AVoucherFileLeftByAnEarlierPostingIsTakenWhenItsContentIsTheSame)
{
  struct Case {
    std::string_view left;
    std::string error;
  };
  Case const cases[] = {
      {voucher_fixtures::pdf_bytes, ""},
      {"%PDF-1.4\nen anden", "Fejl under kopiering af \"kvittering.pdf\":\n"
                             "Der findes allerede en anden fil med navnet \"bilag 0001-1 kvittering.pdf\""},
  };
  int books = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.error);
    auto book = create(u8"Bog " + string_to_u8string(std::to_string(++books)));
    book.add_daybook_voucher(number("1"), input("kvittering.pdf"));
    write_file(folder_of(book) / "bilag" / "bilag 0001-1 kvittering.pdf", c.left);
    std::vector<Daybook_entry> const daybook = {
        {u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"}};
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    if (c.error.empty()) {
      book.commit_daybook_and_vouchers(daybook, posted, moved);
      EXPECT_EQ(moved.size(), 1u);
      EXPECT_EQ(book.cget_vouchers().get_list().begin()->check,
                file_fingerprint::get_fingerprint(folder_of(book) / "bilag" / "bilag 0001-1 kvittering.pdf"));
      continue;
    }
    auto const before = tree(home.path());
    EXPECT_THROW_MSG(book.commit_daybook_and_vouchers(daybook, posted, moved), std::runtime_error, c.error);
    EXPECT_FALSE(posted);
    EXPECT_EQ(tree(home.path()), before);
  }
}

// A voucher file that cannot be copied into the book, on a full disk, is
// told of in Danish like every other file, and nothing changes.
TEST_F(Posting_test, AVoucherFileThatCannotBeCopiedIsToldOfInDanish)
{
  auto book = create();
  auto const folder = folder_of(book);
  auto const receipt = input("kvittering.pdf");
  auto const full_disk = [](system_calls::call c) { return c == system_calls::call::write ? ENOSPC : 0; };
  {
    auto const before = tree(home.path());
    system_calls::scoped_fault_hook hook(full_disk);
    EXPECT_THROW_MSG(book.add_daybook_voucher(number("1"), receipt), std::runtime_error,
                     "Bilagsfilen \"" + receipt.string() +
                         "\" kunne ikke gemmes i regnskabet: der er ikke mere plads på disken");
    EXPECT_EQ(tree(home.path()), before);
  }
  book.add_daybook_voucher(number("1"), receipt);
  auto const before = tree(home.path());
  bool posted = false;
  std::set<Daybook_voucher_record> moved;
  system_calls::scoped_fault_hook hook(full_disk);
  EXPECT_THROW_MSG(book.commit_daybook_and_vouchers(
                       {{u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"}}, posted, moved),
                   std::runtime_error,
                   "Fejl under kopiering af \"kvittering.pdf\":\nBilagsfilen \"" +
                       (folder / "bilag" / "bilag 0001-1 kvittering.pdf").string() +
                       "\" kunne ikke skrives: der er ikke mere plads på disken");
  EXPECT_FALSE(posted);
  EXPECT_EQ(tree(home.path()), before);
}

// F10 refused a posting whose stored voucher file had been removed from the
// book's folder with "folderen findes ikke", while the folder was there.
TEST_F(Posting_test, AStoredVoucherFileRemovedOutsideIsCalledAMissingFileAndItsFolderAMissingFolder)
{
  struct Case {
    bool whole_folder;
    std::string reason;
  };
  Case const cases[] = {{false, "filen findes ikke"}, {true, "folderen findes ikke"}};
  int books = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.reason);
    auto book = create(u8"Bog " + string_to_u8string(std::to_string(++books)));
    book.add_daybook_voucher(number("1"), input("kvittering.pdf"));
    auto const stored = book.cget_daybook_vouchers().stored_file(*book.cget_daybook_vouchers().get_list().begin());
    if (c.whole_folder)
      fs::remove_all(stored.parent_path());
    else
      fs::remove(stored);
    auto const before = tree(home.path());
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    EXPECT_THROW_MSG(book.commit_daybook_and_vouchers(
                         {{u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"}}, posted,
                         moved),
                     std::runtime_error,
                     "Fejl under kopiering af \"kvittering.pdf\":\nFilen \"" + stored.string() +
                         "\" kunne ikke læses: " + c.reason);
    EXPECT_FALSE(posted);
    EXPECT_EQ(tree(home.path()), before);
  }
}

TEST_F(Posting_test, CheckingRefusesWhatCannotBePostedAndChangesNothing)
{
  auto book = create();
  EXPECT_THROW_MSG(book.check({}, nullptr), std::runtime_error, "Ingen kladdeposter eller bilagsfiler fundet");

  struct Case {
    Transaction_or_invoice_number number;
    std::u8string name;
    std::string error;
  };
  std::u8string const longest = std::u8string(67, u8'x') + u8".pdf";
  Case const cases[] = {
      {number("1"), u8"a:b.pdf",
       "Bilagsfilen \"a:b.pdf\"\nhar et uanvendeligt navn.\n"
       "Som specialtegn, brug venligst kun mellemrum samt !#$%&'()+,-.;=@[]_`{}"},
      {number("1"), u8"", "Filnavn for en af bilagsfilerne mangler"},
      {number("1"), longest + u8"x",
       "Bilagsfilen \"" + u8string_to_string(longest) +
           "x\"\nhar et navn, der er lidt vel langt - brug venligst et kortere navn"},
      {number("1"), longest, ""},
      {number("F3"), u8"Kvittering æøå (2).pdf", ""},
      {Transaction_or_invoice_number(), u8"a:b?.pdf", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.error);
    std::set<Daybook_voucher_record> const records = {{c.number, 1, u8path(c.name), u8"x.pdf"}};
    if (c.error.empty())
      EXPECT_NO_THROW(book.check_daybook_vouchers_filenames(records));
    else
      EXPECT_THROW_MSG(book.check_daybook_vouchers_filenames(records), std::runtime_error, c.error);
  }

  // The book's own files are checked with the lines.
  book.add_daybook_voucher(Transaction_or_invoice_number(), input("ukendt.pdf"));
  auto const before = tree(home.path());
  std::ostringstream warnings;
  auto const postings =
      book.check({{u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"}}, &warnings);
  EXPECT_EQ(postings.size(), 3u);
  EXPECT_EQ(warnings.str(),
            "Der er ikke angivet bilags- eller fakturanummer for filen \"ukendt.pdf\"; den vil derfor blive "
            "oversprunget\n\nDer er ingen bilagsfil for bilag 1\n\n");
  EXPECT_EQ(tree(home.path()), before);
}

TEST_F(Posting_test, ARefusedDaybookIsStoredAsTypedAndNothingIsPosted)
{
  auto book = create();
  auto const folder = folder_of(book);
  auto const journal = book.cget_journal().get_all_entries();
  std::vector<Daybook_entry> const daybook = {
      {u8"1", u8"2024-03-08", u8"Husleje", u8"1100", u8"", u8"100,00", u8"", u8""}};
  bool posted = true;
  std::set<Daybook_voucher_record> moved = {{}};
  EXPECT_THROW_MSG(book.commit_daybook_and_vouchers(daybook, posted, moved), Journal::daybook_error,
                   "Kassekladde linje 1: Bilagsnummer 1 balancerer ikke for datoen 2024-03-08 - ubalancen er 100,00 kr");
  EXPECT_FALSE(posted);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(book.cget_daybook(), daybook);
  EXPECT_EQ(read_daybook(folder / u8"kassekladde.csv"sv, 4), daybook);
  EXPECT_EQ(book.cget_journal().get_all_entries(), journal);

  // The same lines again: there is nothing to store.
  auto const before = tree(home.path());
  book.update_daybook(daybook);
  EXPECT_EQ(tree(home.path()), before);
}

TEST_F(Posting_test, AWriteProtectedBookRefusesEveryChangeBeforeWritingAnything)
{
  {
    auto book = create();
    book.add_daybook_voucher(number("1"), input("kvittering.pdf"));
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    book.commit_daybook_and_vouchers({{u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"}},
                                     posted, moved);
    auto const path = Book_paths(folder_of(book)).metadata();
    auto metadata = get_fingerprint_protected_metadata(path);
    metadata.set_read_only_flag(true);
    save_fingerprint_protected_metadata_no_uuid_update(metadata, path);
  }
  auto book = open();
  auto const record = *book.cget_vouchers().get_list().begin();
  Daybook_vouchers files(dir / "faktura.csv", dir / "faktura", 0);
  auto const daybook_file = input("kladde.csv", "bilag;dato\n");
  std::vector<Daybook_entry> const lines = {{u8"2", u8"2024-03-09", u8"Salg", u8"1000", u8"", u8"", u8"1,00", u8"b"}};
  std::function<void()> const operations[] = {
      [&] {
        bool posted = false;
        std::set<Daybook_voucher_record> moved;
        book.commit_daybook_and_vouchers(lines, posted, moved);
      },
      [&] {
        bool committed = false;
        book.commit_invoice(invoice(1, Simple_date(2024, 3, 1), "1.250,00"),
                            invoice_lines(u8"F1", u8"2024-03-01", u8"1.250,00", false), files, true, committed);
      },
      [&] { book.update_daybook(lines); },
      [&] { book.import_daybook_entries(daybook_file); },
      [&] { book.rename_voucher(record, u8"Husleje"); },
      [&] { book.add_daybook_voucher(number("2"), input("salg.pdf")); },
  };
  auto const before = tree(home.path());
  for (auto const& operation : operations)
    EXPECT_THROW_MSG(operation(), std::runtime_error, "Regnskabet er skrivebeskyttet");
  EXPECT_EQ(tree(home.path()), before);
}

TEST_F(Posting_test, PostCloseLinesAreKeptUntilTransferredAndThenImportedIntoADaybook)
{
  auto book = create();
  auto const folder = folder_of(book);
  std::vector<Daybook_entry> const lines = {
      {u8"90", u8"2024-12-30", u8"Husleje", u8"1100", u8"", u8"10,00", u8"", u8"b"},
      {u8"91", u8"2024-12-30", u8"Salg", u8"1000", u8"S", u8"", u8"20,00", u8"b"},
      {u8"92", u8"2024-12-30", u8"Salg", u8"1000", u8"S", u8"", u8"30,00", u8"b"}};
  book.append_post_close_daybook_entries({lines[0]});
  book.append_post_close_daybook_entries({lines[1], lines[2]});
  EXPECT_EQ(read_daybook(folder / u8"efterposteringer.csv"sv, 4), lines);

  auto const target = dir / "til næste år.csv";
  book.transfer_post_close_daybook_entries(target);
  EXPECT_EQ(read_daybook(target, 4), lines);
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(target, false));
  EXPECT_FALSE(book.has_post_close_daybook_entries());
  EXPECT_TRUE(read_daybook(folder / u8"efterposteringer.csv"sv, 4).empty());

  auto const before = tree(home.path());
  book.transfer_post_close_daybook_entries(dir / "igen.csv");
  EXPECT_FALSE(fs::exists(dir / "igen.csv"));
  EXPECT_EQ(tree(home.path()), before);

  EXPECT_THROW_MSG(book.import_daybook_entries(dir / "findes ikke.csv"), std::runtime_error,
                   "fejl ved åbning af filen");
  EXPECT_EQ(tree(home.path()), before);
  std::vector<Daybook_entry> const typed = {{u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"", u8"", u8"", u8""}};
  book.update_daybook(typed);
  book.import_daybook_entries(target);
  auto expected = typed;
  expected.insert(expected.end(), lines.begin(), lines.end());
  EXPECT_EQ(book.cget_daybook(), expected);
  EXPECT_EQ(read_daybook(folder / u8"kassekladde.csv"sv, 4), expected);
}

// A posting in a closed book leaves its lines for the next period. Stored
// before the posting, they stayed when the posting was refused or failed,
// and a second try stored them again: they are now part of the posting.
TEST_F(Posting_test, ThePostingsLinesForTheNextPeriodAreStoredWithItOrNotAtAll)
{
  std::optional<Book> book = create();
  std::vector<Daybook_entry> const next_period = {
      {u8"1", u8"2025-01-01", u8"Varekøb", u8"7000", u8"", u8"400,00", u8"", u8""},
      {u8"1", u8"2025-01-01", u8"Varekøb", u8"5820", u8"", u8"", u8"500,00", u8""}};
  bool posted = true;
  std::set<Daybook_voucher_record> moved;
  EXPECT_THROW(book->commit_daybook_and_vouchers({{u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"", u8"500,00", u8"",
                                                   u8""}},
                                                 next_period, posted, moved),
               Journal::daybook_error);
  EXPECT_FALSE(posted);
  EXPECT_FALSE(book->has_post_close_daybook_entries());

  std::vector<Daybook_entry> const daybook = {
      {u8"1", u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"500,00", u8"", u8"b"}};
  int const calls = fail_each_call_in_turn(
      book, [&](Book& b) { b.commit_daybook_and_vouchers(daybook, next_period, posted, moved); });
  EXPECT_GT(calls, 10);
  EXPECT_TRUE(posted);
  EXPECT_EQ(read_daybook(folder_of(*book) / u8"efterposteringer.csv"sv, 4), next_period);
  EXPECT_TRUE(book->cget_daybook().empty());
}

TEST_F(Posting_test, PostedFilesAreNumberedPerVoucherAndRenamedKeepingNumberSequenceAndType)
{
  std::optional<Book> book = create();
  auto const folder = folder_of(*book);
  auto const post = [&](std::u8string const& voucher) {
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    book->commit_daybook_and_vouchers(
        {{voucher, u8"2024-03-08", u8"Varekøb", u8"1100", u8"K", u8"100,00", u8"", u8"b"}}, posted, moved);
  };
  book->add_daybook_voucher(number("7"), input("A.pdf"));
  book->add_daybook_voucher(number("7"), input("B.png", voucher_fixtures::png_bytes));
  post(u8"7");
  // Years later, one more file for voucher 7 goes with another voucher.
  book->add_daybook_voucher(number("7"), input("C.pdf"));
  post(u8"8");
  std::set<Voucher_record> const names = {{number("7"), u8"bilag 0007-1 A.pdf", {}},
                                          {number("7"), u8"bilag 0007-2 B.png", {}},
                                          {number("7"), u8"bilag 0007-3 C.pdf", {}}};
  EXPECT_EQ(book->cget_vouchers().get_list(), names);

  Voucher_record const b = *std::next(book->cget_vouchers().get_list().begin());
  book->rename_voucher(b, u8"Husleje marts");
  EXPECT_EQ(read_file(folder / u8"bilag/bilag 0007-2 Husleje marts.png"sv), voucher_fixtures::png_bytes);
  EXPECT_FALSE(fs::exists(folder / u8"bilag/bilag 0007-2 B.png"sv));
  EXPECT_EQ(comments(*book).back(), u8"Omdøbt bilagsfil 'bilag 0007-2 B.png'->'bilag 0007-2 Husleje marts.png'");
  auto const renamed = *std::next(book->cget_vouchers().get_list().begin());
  EXPECT_EQ(renamed.filename, u8"bilag 0007-2 Husleje marts.png");
  // Renamed, the file keeps the fingerprint it was posted with: a file
  // changed afterwards is still refused when the book is opened.
  EXPECT_FALSE(b.check.empty());
  EXPECT_EQ(renamed.check, b.check);

  auto const before = tree(home.path());
  book->rename_voucher(renamed, u8"Husleje marts.pdf");
  EXPECT_EQ(tree(home.path()), before);
  // A posted file deleted outside the program is named as the missing one,
  // not the name it was to get.
  {
    auto const posted_file = folder / u8"bilag/bilag 0007-3 C.pdf"sv;
    auto const bytes = read_file(posted_file);
    fs::remove(posted_file);
    auto const without = tree(home.path());
    EXPECT_THROW_MSG(book->rename_voucher(*std::prev(book->cget_vouchers().get_list().end()), u8"Ny"),
                     std::runtime_error,
                     "Filen \"" + posted_file.string() + "\" kunne ikke læses: filen findes ikke");
    EXPECT_EQ(tree(home.path()), without);
    test_support::write_file(posted_file, bytes);
  }
  EXPECT_THROW_MSG(book->rename_voucher(renamed, u8""), std::runtime_error, "Filnavnet må ikke være tomt");
  EXPECT_THROW_MSG(book->rename_voucher(renamed, std::u8string(67, u8'x')), std::runtime_error,
                   "Filnavnet \"bilag 0007-2 " + std::string(67, 'x') +
                       ".png\" er for langt\nbrug venligst et kortere navn");
  EXPECT_EQ(tree(home.path()), before);

  // A rename stopped at any step leaves the file under its old name.
  auto const a = *book->cget_vouchers().get_list().begin();
  EXPECT_GT(fail_each_call_in_turn(book, [&](Book& b) { b.rename_voucher(a, u8"Kvittering"); }), 20);
  EXPECT_TRUE(fs::exists(folder / u8"bilag/bilag 0007-1 Kvittering.pdf"sv));

  Book_state const state(*book);
  book.reset();
  EXPECT_TRUE(Book_state(open()) == state);

  // A renamed file changed behind the book's back is refused like any other.
  test_support::write_file(folder / u8"bilag/bilag 0007-2 Husleje marts.png"sv, "ændret");
  try {
    open();
    ADD_FAILURE() << "a changed voucher file was accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_NE(std::string(e.what()).find("Konsistenscheck fejlede for filen"), std::string::npos) << e.what();
  }
}

TEST_F(Posting_test, DaybookVoucherFilesAreAddedMovedRenamedExportedAndRemovedThroughTheBook)
{
  auto book = create();
  auto const lineage = [&] { return get_fingerprint_protected_lineage(Book_paths(folder_of(book)).lineage()); };
  auto const first = lineage();
  auto const added = book.add_daybook_voucher(number("7"), input("Faktura marts.pdf"));
  EXPECT_EQ(added.stem, u8"Faktura marts");
  EXPECT_EQ(lineage().compare(first), first.compare(lineage()) + 1);

  auto record = *book.cget_daybook_vouchers().get_list().begin();
  record = book.change_daybook_voucher_transaction_number(record, number("8"));
  record = book.change_daybook_voucher_original_filename(record, "Husleje");
  EXPECT_EQ(book.cget_daybook_vouchers().get_list(), std::set<Daybook_voucher_record>{record});
  EXPECT_EQ(record.transaction_number, number("8"));
  EXPECT_EQ(record.original_filename, "Husleje.pdf");

  fs::create_directory(dir / "ud");
  EXPECT_TRUE(book.export_daybook_vouchers(dir / "ud").empty());
  EXPECT_EQ(read_file(dir / "ud" / "Husleje.pdf"), voucher_fixtures::pdf_bytes);

  book.remove_daybook_voucher(record);
  EXPECT_TRUE(book.cget_daybook_vouchers().empty());
  EXPECT_TRUE(fs::is_empty(folder_of(book) / "kladdebilag"));
  EXPECT_EQ(lineage().compare(first), first.compare(lineage()) + 4);
}

}  // namespace
