/*
 * Exercises the life of a book on disk: creating, reopening, saving, upgrading, restoring and
 * annotating it, and how it fails when files are damaged or the system reports write errors. The
 * fixture Book_test owns a temporary user folder; create makes a full book there, write_old_book
 * lays down one in an earlier file format, and open reads either back by name. Checks run on two
 * levels: snapshot compares folders byte for byte, while Book_view and expect_same_book compare
 * the values a loaded book gives out. An open book holds a lock on its folder, so tests close one,
 * by scope, reset or assignment, before opening the same folder again. Failing disks are simulated
 * by a scoped hook that is asked on each system call and answers with an error number or 0.
 */
#include "ravnbok_engine/book.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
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
#include "quorix/u8string.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::read_file;
using test_support::run_command;
using test_support::Temp_dir;
using test_support::write_file;
using voucher_fixtures::write_guarded;
namespace fs = std::filesystem;
using namespace std::literals;

namespace {

using Account = Account_number;
using Voucher = Transaction_number;

// The tests lean on details here. Account 1000 carries VAT code S, 5820 has the shortcut b that
// daybook lines use in place of its number, and 5600 has the shortcut &deb, without which a book
// with debtor accounting is refused. Fields left off at the end of a row are empty.
constexpr std::string_view chart_text =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Salg;i;;S\n"
    "1100;Varekøb;o\n"
    "1500;Overskrift;t\n"
    "1900;Resultat;si;;;1000\n"
    "5600;Debitorer;a;&deb\n"
    "5820;Bank;a;b\n"
    "6000;Salgsmoms;p\n";

// Code S points at account 6000 with 25 percent, which matches the invoice posted further down:
// 1000 net plus 250 VAT gives 1250.
constexpr std::string_view vat_text =
    "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
    "S;6000;2020-01-01;25;1;Salgsmoms\n";

// Error messages show paths in plain double quotes. Streaming an fs::path would quote it as well,
// but would also escape quotes and backslashes inside it.
std::string quoted(fs::path const& path) { return '"' + path.string() + '"'; }

// Parses the chart straight from memory, so no file or checksum is involved before the book itself
// writes them.
Layout chart(std::string_view text = chart_text)
{
  std::istringstream in{std::string(text)};
  return Layout(in);
}

Vat_codes vat_codes()
{
  std::istringstream in{std::string(vat_text)};
  return Vat_codes(in);
}

// Builds a daybook line with a fixed date and with VAT code and credit left empty, so an amount is
// always a debit on the account. For example, line("2", "b", "100,00", "1000") puts 100 on the
// bank account against 1000, with the text "tekst 2".
Daybook_entry line(std::u8string voucher, std::u8string account, std::u8string debit, std::u8string contra)
{
  return {voucher, u8"2024-03-01", u8"tekst " + voucher, account, u8"", debit, u8"", contra};
}

// Gives a comparable form to values that are checked through their printed text; two of them count
// as equal when they print the same.
template <typename T>
std::string text_of(T const& value)
{
  std::ostringstream out;
  out << value;
  return out.str();
}

// Turns customers into their stored fields, in the order of the register, so a change of order
// shows up as a difference too.
std::vector<std::vector<std::u8string>> rows_of(Customers const& customers)
{
  std::vector<std::vector<std::u8string>> rows;
  for (auto const& customer : customers.get_all()) rows.push_back(customer.to_fields());
  return rows;
}

// Every file below the folder with its bytes; a link shows where it points.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
  std::map<std::string, std::string> files;
  for (auto const& entry : fs::recursive_directory_iterator(folder)) {
    // Names are relative to the folder, so the snapshot of a backup can be compared with that of
    // the folder restored from it.
    auto const name = fs::relative(entry.path(), folder).string();
    // Links must be tested first: is_regular_file follows a link and would record the bytes of its
    // target as if they lay in the folder.
    if (entry.is_symlink())
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = read_file(entry.path());
    else
      files[name] = "<folder>";
  }
  // The map is sorted by name, so a folder comes before everything inside it; put_back depends on
  // that.
  return files;
}

// The members as a reader of the book sees them, kept apart from the book so
// that the book can be closed (and its folder lock freed) before another one
// is opened on the same folder.
struct Book_view {
  // Copies everything out by value, so the view stays usable after the book is gone. VAT codes,
  // products and invoices are kept as printed text and customers as rows of fields.
  explicit Book_view(Book const& book)
      : name(book.get_book_name()),
        date_from(book.get_date_from()),
        date_to(book.get_date_to()),
        flags{book.is_closed(), book.is_read_only(), book.debtor_accounting_is_used(),
              book.has_post_close_daybook_entries()},
        debtor_account(book.get_debtor_account_number()),
        next_invoice_number(book.get_next_invoice_number()),
        metadata(book.get_metadata().metadata_map),
        layout(book.cget_layout()),
        vat_codes(text_of(book.cget_vat_codes())),
        daybook(book.cget_daybook()),
        journal(book.cget_journal().get_all_entries()),
        journaled(book.cget_journaled_daybook_entries()),
        daybook_vouchers(book.cget_daybook_vouchers().get_list()),
        vouchers(book.cget_vouchers().get_list()),
        customers(rows_of(book.cget_customers())),
        products(text_of(book.cget_products())),
        invoices(text_of(book.cget_invoices())),
        company(book.cget_company_information())
  {
  }

  std::u8string name;
  Simple_date date_from;
  Simple_date date_to;
  // In order: closed, read-only, debtor accounting in use, has post-close daybook entries.
  std::vector<bool> flags;
  Account debtor_account;
  Invoice_number next_invoice_number;
  std::map<std::u8string, std::u8string> metadata;
  Layout layout;
  std::string vat_codes;
  std::vector<Daybook_entry> daybook;
  std::vector<Journal_entry> journal;
  std::vector<Journaled_daybook_entry> journaled;
  std::set<Daybook_voucher_record> daybook_vouchers;
  std::set<Voucher_record> vouchers;
  std::vector<std::vector<std::u8string>> customers;
  std::string products;
  std::string invoices;
  Company_information company;
};

// Uses EXPECT throughout, so one run reports every member that differs instead of stopping at the
// first.
void expect_same_book(Book_view const& a, Book_view const& b)
{
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.date_from, b.date_from);
  EXPECT_EQ(a.date_to, b.date_to);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.debtor_account, b.debtor_account);
  EXPECT_EQ(a.next_invoice_number, b.next_invoice_number);
  EXPECT_EQ(a.metadata, b.metadata);
  EXPECT_EQ(a.layout, b.layout);
  EXPECT_EQ(a.vat_codes, b.vat_codes);
  EXPECT_EQ(a.daybook, b.daybook);
  EXPECT_EQ(a.journal, b.journal);
  EXPECT_EQ(a.journaled, b.journaled);
  EXPECT_EQ(a.daybook_vouchers, b.daybook_vouchers);
  EXPECT_EQ(a.vouchers, b.vouchers);
  EXPECT_EQ(a.customers, b.customers);
  EXPECT_EQ(a.products, b.products);
  EXPECT_EQ(a.invoices, b.invoices);
  EXPECT_EQ(a.company, b.company);
}

// The files a book of the current format consists of, each with a checksum sibling. The names are
// UTF-8 literals because some contain æ and ø, and a path built from char8_t is read as UTF-8
// whatever the locale.
constexpr std::u8string_view data_files[] = {
    u8"stamdata.csv", u8"slægtslinje.csv", u8"kontoplan.csv", u8"momskoder.csv", u8"kassekladde.csv",
    u8"posteringer.csv", u8"bogførte_kladdeposter.csv", u8"efterposteringer.csv", u8"kunder.csv", u8"varer.csv",
    u8"fakturaer.csv", u8"firma.csv", u8"kladdebilag.csv", u8"bilag.csv"};

// A fresh fixture is built for each test, so every test starts with an empty user folder and its
// first book lands in the folder "1".
class Book_test : public testing::Test {
protected:
  // Makes a book for 2024 with one customer, one product and one invoice; only the name and the
  // daybook vary. The returned book is open and keeps its folder locked until it is destroyed.
  Book create(std::u8string const& name, std::vector<Daybook_entry> const& daybook = {})
  {
    Customer customer;
    // The identity has to be assigned before the invoice below is built, since the invoice refers
    // to its customer by internal_uuid.
    customer.assign_uuid();
    customer.shortcut = u8"ravn";
    customer.name = u8"Ravn & Søn ApS";
    customer.email = u8"bogholderi@ravn.dk";
    Customers customers;
    customers.add(customer);

    Product product;
    product.assign_uuid();
    product.shortcut = u8"timer";
    product.text = u8"Konsulenttimer";
    product.unit_price = Money(850);
    product.unit = u8"time";
    product.account = Account(1000);
    product.vat_code = u8"S";

    std::map<Invoice_number, Invoice> invoices;
    add_invoice(invoices, Invoice(customer.internal_uuid, Invoice_number(1), Simple_date(2024, 3, 1),
                                  Simple_date(2024, 3, 15), Money(1250)));

    Company_information company;
    company[Company_information::official_name_key] = u8"Min Virksomhed ApS";
    company[Company_information::email_key] = u8"post@min.dk";
    company[Company_information::respite_days_key] = u8"8";

    // The braced group turns debtor accounting on with account 5600 and sets the next invoice
    // number to 2, because number 1 is already taken by the invoice above.
    return Book(user_files, general, temporary, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(),
                vat_codes(), daybook, customers, {product}, invoices, {true, Account(5600), Invoice_number(2)},
                company);
  }

  // Finds the book by its name among the user files. A u8string as fourth argument opens an
  // existing book, whereas a path there restores a backup.
  Book open(std::u8string const& name) { return Book(user_files, general, temporary, name); }

  fs::path folder_of(Book const& book) const { return book.cget_owner().get_book_folder(); }

  // Rewrites a file of the master data; the checksum stays valid.
  static void edit_metadata(fs::path const& folder, std::function<void(Metadata&)> const& edit)
  {
    // The lineage file is not touched here, so the identity in the master data must stay as it
    // was. A mismatch between the two is refused with a message of its own and would hide the
    // effect of the edit being tested.
    auto metadata = get_fingerprint_protected_metadata(Book_paths(folder).metadata());
    edit(metadata);
    save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(folder).metadata());
  }

  // A book folder as an older program left it, with its row in the index.
  // Version 1 wrote no file version, no identities, its stamps in UTC and
  // its journal with credit positive; versions 1 and 2 kept no voucher
  // lists; below version 4 there were no debtor registers to read.
  fs::path write_old_book(std::u8string const& name, int version, bool read_only = false)
  {
    auto owner = user_files.new_book_folder(name);
    Book_paths const paths(owner.get_book_folder());
    std::string metadata = "Regnskabsnavn;" + u8string_to_string(name) +
                           "\nStartdato;2024-01-01\nSlutdato;2024-12-31\nAfsluttet;nej\nSkrivebeskyttet;" +
                           (read_only ? "ja" : "nej") + "\n";
    // A version 1 book is recognised by the absence of a Filversion line; its time stamp ends in Z
    // for UTC. Later versions state their number, both identities and stamps without a zone.
    if (version == 1)
      metadata += "Senest opdateret;2024-02-01T09:30:00Z\n";
    else
      metadata += "Filversion;" + std::to_string(version) +
                  "\nRavnbok-version;Ravnbok 1.4\nOprettet;2024-01-02T08:00:00\nSenest opdateret;"
                  "2024-02-01T09:30:00\nuuid1;5d2c7a6e-0000-4000-8000-000000000001\n"
                  "uuid2;5d2c7a6e-0000-4000-8000-000000000002\n";
    write_guarded(paths.metadata(), metadata);
    write_guarded(paths.layout(), chart_text);
    write_guarded(paths.vat_codes(), vat_text);
    // The same sale of 100 is written with opposite signs. In version 1 account 1000 gets 100,00
    // and 5820 gets -100,00; from version 2 on it is -100,00 and 100,00. After opening, all
    // versions must show -100 on 1000.
    std::string const credit = version == 1 ? "" : "-";
    std::string const debit = version == 1 ? "-" : "";
    write_guarded(paths.journal(), "sekvensnummer;tid;bilagsnummer;dato;tekst;konto;beløb\n"
                                   "1;2024-01-02T08:00:00;;2024-01-02;Regnskab oprettet;;\n"
                                   "2;2024-02-01T09:30:00;1;2024-02-01;Kontantsalg;5820;" +
                                       debit + "100,00\n3;2024-02-01T09:30:00;1;2024-02-01;Kontantsalg;1000;" +
                                       credit + "100,00\n");
    std::string const daybook_header = "bilag;dato;tekst;konto;moms;til (debet);fra (kredit);modkonto";
    write_guarded(paths.daybook(), daybook_header + "\n2;2024-02-02;Husleje;1100;;5.000,00;;b\n");
    // Before version 3 a posted daybook line has no "bogført" column, so after an upgrade its
    // posting stamp is empty. The voucher folders and their lists are left out as well.
    if (version < 3) {
      write_guarded(paths.journaled_daybook_entries(),
                    daybook_header + "\n1;2024-02-01;Kontantsalg;b;;100,00;;1000\n");
    } else {
      write_guarded(paths.journaled_daybook_entries(), daybook_header +
                                                           ";bogført\n1;2024-02-01;Kontantsalg;b;;100,00;;1000;"
                                                           "2024-02-01T09:30:00\n");
      fs::create_directory(paths.vouchers_folder());
      write_file(paths.vouchers_folder() / "bilag 0001-1 kvittering.pdf", voucher_fixtures::pdf_bytes);
      write_guarded(paths.vouchers(), "bilagsnummer;filnavn;check\n1;bilag 0001-1 kvittering.pdf;\n");
      fs::create_directory(paths.daybook_vouchers_folder());
      write_file(paths.daybook_vouchers_folder() / "1b4e28ba-2fa1-41d2-883f-0016d3cca427.pdf",
                 voucher_fixtures::pdf_bytes);
      write_guarded(paths.daybook_vouchers(), "bilagsnummer;sekvens;oprindeligt filnavn;lagringsfilnavm\n"
                                              "2;1;husleje.pdf;1b4e28ba-2fa1-41d2-883f-0016d3cca427.pdf\n");
      // Left by a later program and never read by this version.
      write_guarded(paths.invoices(), "kunde uuid;fakturanummer;fakturadato;forfaldsdato;fakturatotal\n"
                                      "x;F1;ikke en dato;;\n");
    }
    owner.commit();
    return owner.get_book_folder();
  }

  // Opens the old book with the n-th faulty hook for n = 1, 2, ... until its
  // write fault (EIO) is no longer met. After each try the user folder holds
  // the old book, byte for byte, or the whole upgraded one, which is then put
  // back. Returns how many tries it took.
  int expect_old_or_upgraded(fs::path const& folder, std::function<system_calls::fault_hook(int)> const& fault)
  {
    // The name and the starting state are read before any hook is installed, so these reads can
    // neither fail nor count as tries.
    auto const name = get_fingerprint_protected_metadata(Book_paths(folder).metadata()).get_book_name();
    // Covers the whole user folder and not just the book, so a changed index or a stray folder
    // beside the book is noticed too.
    auto const before = snapshot(home.path());
    int upgrades = 0;
    int n = 1;
    // Each round moves the fault one call further. If an upgrade made 150 calls and no failure
    // were skipped over, rounds 1 to 150 would meet the fault, round 151 would not, and 151 would
    // be returned.
    for (;; ++n) {
      SCOPED_TRACE(n);
      bool met = false;
      bool opened = false;
      {
        // Wraps the supplied hook to record whether it ever answered EIO. fault(n) is called anew
        // each round, so its call counter starts from zero. The surrounding block removes the hook
        // before the checks below touch the disk.
        system_calls::scoped_fault_hook hook([&met, inner = fault(n)](system_calls::call c) mutable {
          int const error = inner(c);
          met = met || error == EIO;
          return error;
        });
        try {
          // The book is a temporary and is closed at the end of this statement, while the hook is
          // still active. An exception leaves opened false; changed() is true because an upgrade
          // has rewritten the book.
          opened = open(name).changed();
        } catch (std::runtime_error const&) {
        }
      }
      if (!opened) {
        // A failure with no fault met has another cause, and going on would repeat it forever
        // since the fault would never be reached.
        if (!met) {
          ADD_FAILURE() << "the opening failed without the fault";
          return n;
        }
        if (snapshot(home.path()) != before) {
          ADD_FAILURE() << "a failed upgrade changed the user folder";
          return n;
        }
        continue;
      }
      // Reached even when the fault was met, namely when it hit a call whose failure does not stop
      // the upgrade. The result must then be complete, with version 4 and a valid checksum on
      // every data file.
      ++upgrades;
      EXPECT_EQ(get_fingerprint_protected_metadata(Book_paths(folder).metadata()).get_file_layout_version(), 4);
      for (auto file : data_files) EXPECT_TRUE(file_fingerprint::validate_fingerprint(folder / file, false));
      expect_nothing_left_beside(folder);
      // No fault met means that n is past the last call, so every position has been tried.
      // Otherwise the old book is put back, as the next round needs something to upgrade.
      if (!met) break;
      put_back(before);
    }
    // Guards against a loop that ends without a single upgrade having been checked.
    EXPECT_GE(upgrades, 1);
    return n;
  }

  // No staged or kept folder, no record of a change of the whole folder.
  static void expect_nothing_left_beside(fs::path const& folder)
  {
    // Looks at the siblings of the book folder. Names that start with "~" are working leftovers,
    // except lock files, which may remain.
    for (auto const& entry : fs::directory_iterator(folder.parent_path())) {
      auto const name = entry.path().filename().string();
      EXPECT_TRUE(!name.starts_with('~') || name.ends_with(".lock")) << name;
    }
  }

  void put_back(std::map<std::string, std::string> const& files)
  {
    // Empties the user folder but keeps the folder itself, so the path held by user_files stays
    // valid.
    for (auto const& entry : fs::directory_iterator(home.path())) fs::remove_all(entry.path());
    // Sorted order creates a folder before the files in it. Links are not rebuilt: one would come
    // back as a plain file holding its "-> " text, so this suits only snapshots without links.
    for (auto const& [name, content] : files) {
      if (content == "<folder>")
        fs::create_directories(home / name);
      else
        write_file(home / name, content);
    }
  }

  // The tests write and sync hundreds of small files; in memory the syncs
  // cost nothing, so the books live there where the system offers it.
  static std::optional<std::string> memory_backed_temporary_folder()
  {
    if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    // Without a writable /dev/shm the present value of TMPDIR is passed on unchanged, or none at
    // all if it is unset.
    char const* configured = std::getenv("TMPDIR");
    return configured ? std::optional<std::string>(configured) : std::nullopt;
  }

  // The order of these members matters. They are constructed from top to bottom, so TMPDIR is set
  // before home picks its place, and home exists before user_files is given its path; destruction
  // runs the other way.
  test_support::Scoped_env temporary_folder{"TMPDIR", memory_backed_temporary_folder()};
  Temp_dir home;
  // The last argument is the program version that new books record in their master data.
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0\nLicens", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
};

// Checks the raw files rather than a reopened book, so an error shared by writer and reader cannot
// cancel itself out.
TEST_F(Book_test, NewBookWritesEveryFileWithItsChecksumAndOneComment)
{
  auto const book = create(u8"Ravn ApS 2024");
  auto const folder = folder_of(book);
  EXPECT_EQ(folder, home / "1");
  EXPECT_TRUE(book.changed());

  for (auto name : data_files) {
    auto const path = folder / name;
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(fs::is_regular_file(path));
    // md5sum of the salt followed by the file is what the sibling holds.
    EXPECT_EQ(read_file(file_fingerprint::fingerprint_path(path)), test_support::md5sum_of_salted(path));
  }
  EXPECT_TRUE(fs::is_directory(folder / "bilag"));
  EXPECT_TRUE(fs::is_directory(folder / "kladdebilag"));

  auto const& entries = book.cget_journal().get_all_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].is_comment());
  EXPECT_EQ(entries[0].text, u8"Regnskab oprettet");
  EXPECT_FALSE(entries[0].transaction_number.is_valid());

  // The post-close file is written even with no entries and then holds just the header row.
  EXPECT_EQ(read_file(folder / "efterposteringer.csv"),
            "\"bilag\";\"dato\";\"tekst\";\"konto\";\"moms\";\"til (debet)\";\"fra (kredit)\";\"modkonto\"\n");
  auto const metadata = book.get_metadata();
  EXPECT_EQ(metadata.get(Metadata::file_layout_version_label), u8"4");
  EXPECT_EQ(metadata.get_ravnbok_version(), u8"Ravnbok 2.0");
  // The stamp of the first save follows the birth in the lineage.
  auto const lineage = get_fingerprint_protected_lineage(folder / u8"slægtslinje.csv"sv);
  EXPECT_EQ(lineage.birth_uuid(), metadata.get_birth_uuid());
  EXPECT_EQ(lineage.compare(Lineage(metadata)), 2);
  EXPECT_EQ(book.get_debtor_account_number(), Account(5600));
}

// A name of only spaces and tabs counts as empty, and a default Simple_date counts as invalid.
// Both must be caught before the index gets a row or the folder "1" appears.
TEST_F(Book_test, NewBookWithoutNameOrDatesIsRefusedBeforeAnyFolderIsMade)
{
  EXPECT_THROW_MSG(create(u8" \t "), std::runtime_error, "Regnskabets navn er tomt");
  EXPECT_THROW_MSG(Book(user_files, general, temporary, u8"Uden dato", Simple_date(), Simple_date(2024, 12, 31),
                        chart(), vat_codes(), {}, {}, {}, {}, {}, {}),
                   std::runtime_error, "Regnskabets start- eller slutdato er ugyldig");
  EXPECT_TRUE(user_files.get_index().empty());
  EXPECT_FALSE(fs::exists(home / "1"));
}

// A disk that fills up while a book is created, from any call on: seen in
// use, the index kept a row for an empty folder and the message said
// nothing of the disk. Now nothing is left, and the user is told why.
TEST_F(Book_test, NewBookOnADiskThatFillsUpLeavesNothingAndSaysWhy)
{
  // Every failed try must lead back to this state, so no cleanup is needed between rounds.
  auto const before = snapshot(home.path());
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    bool full = false;
    try {
      // Once full, the disk stays full. With n = 3 the first two calls succeed and the third and
      // all later ones get ENOSPC, so the cleanup after the failure has to manage on a full disk
      // as well.
      system_calls::scoped_fault_hook hook([&full, n, calls = 0](system_calls::call) mutable {
        full = full || ++calls >= n;
        return full ? ENOSPC : 0;
      });
      // The new book is dropped at once, while the hook is still installed, so the calls made in
      // closing it are part of the count.
      create(u8"Fuld disk");
    } catch (std::runtime_error const& e) {
      EXPECT_TRUE(std::string(e.what()).ends_with(": der er ikke mere plads på disken")) << e.what();
      // An ASSERT, because the following rounds would start from a dirty folder and report the
      // same leftover again and again.
      ASSERT_EQ(snapshot(home.path()), before);
      continue;
    }
    // The creation succeeded without ever reaching call n, so every call has been tried as the
    // point where the disk fills up.
    if (!full) break;
    // Full only for the syncs after the book was made: it stands.
    user_files.remove_book_folder(u8"Fuld disk");
  }
  // Shows that the hook really sees the writes; if it were bypassed, the loop would end at n = 1
  // and prove nothing.
  EXPECT_GT(n, 100);
}

// Goes through two round trips: first the filled book is opened and checked against known values,
// then it is saved in full, reopened and compared with itself.
TEST_F(Book_test, FilledBookSavedAndReopenedIsEqualMemberByMember)
{
  fs::path folder;
  std::vector<Journal_entry> journal_entries;
  std::vector<Journaled_daybook_entry> const posted = {
      {line(u8"1", u8"F1", u8"1.250,00", u8""), u8"2024-03-01T10:00:00|bo|bo@ravn.dk|mac"},
      {line(u8"1", u8"1000", u8"", u8"F1"), u8"2024-03-01T10:00:00|bo|bo@ravn.dk|mac"}};
  std::vector<Daybook_entry> const post_close = {line(u8"90", u8"b", u8"10,00", u8"1100")};
  {
    // The second line has no account, amount or contra account. Such an unfinished line must
    // survive saving, hence the two daybook lines expected after reopening.
    auto book = create(u8"Ravn ApS 2024", {line(u8"2", u8"b", u8"100,00", u8"1000"), line(u8"3", u8"", u8"", u8"")});
    folder = folder_of(book);
    auto const pdf = home / "kvittering.pdf";
    write_file(pdf, voucher_fixtures::pdf_bytes);
    book.cget_daybook_vouchers().add(Transaction_or_invoice_number(Voucher(2)), pdf);

    // What a posting leaves: journal lines, the posted daybook lines, a
    // posted voucher file and its list row.
    auto journal = book.cget_journal();
    // The journal lines carry the same stamp as the posted daybook lines they belong to.
    auto const stamp = posted[0].posted;
    // Invoice 1 as three balanced lines: 1250 on the invoice itself, -1000 on sales and -250 on
    // VAT. The line on the invoice number also counts on the debtor account, so both balances read
    // 1250 below.
    journal.add(Accounting_entry{Transaction_or_invoice_number(Invoice_number(1)), Simple_date(2024, 3, 1),
                                 u8"Faktura 1", Account_or_invoice_number(Invoice_number(1)), Money(1250)},
                stamp);
    journal.add(Accounting_entry{Transaction_or_invoice_number(Invoice_number(1)), Simple_date(2024, 3, 1),
                                 u8"Faktura 1", Account_or_invoice_number(Account(1000)), Money(-1000)},
                stamp);
    journal.add(Accounting_entry{Transaction_or_invoice_number(Invoice_number(1)), Simple_date(2024, 3, 1),
                                 u8"Faktura 1", Account_or_invoice_number(Account(6000)), Money(-250)},
                stamp);
    journal_entries = journal.get_all_entries();
    // The journal was taken as a copy, so the added lines reach the book only through this save.
    book.save(journal);
    book.save(posted);
    book.save(post_close, folder / u8"efterposteringer.csv"sv);
    write_file(folder / "bilag" / "bilag 0F01-1 faktura.pdf", voucher_fixtures::pdf_bytes);
    // The voucher file and its list row are written past the open book, so they are first seen
    // when it is opened again.
    write_guarded(folder / "bilag.csv", "bilagsnummer;filnavn;check\nF1;bilag 0F01-1 faktura.pdf;\n");
    book.save_metadata_and_update_lineage();
  }

  // Held in an optional so that it can be closed with reset before the same folder is opened
  // again.
  std::optional<Book> filled = open(u8"Ravn ApS 2024");
  EXPECT_FALSE(filled->changed());
  EXPECT_EQ(filled->cget_journal().get_all_entries(), journal_entries);
  EXPECT_EQ(filled->cget_journaled_daybook_entries(), posted);
  EXPECT_TRUE(filled->has_post_close_daybook_entries());
  EXPECT_EQ(filled->cget_daybook().size(), 2u);
  EXPECT_EQ(filled->cget_daybook_vouchers().get_list().size(), 1u);
  EXPECT_EQ(filled->cget_vouchers().get_list().size(), 1u);
  EXPECT_EQ(filled->cget_customers().front().name, u8"Ravn & Søn ApS");
  EXPECT_EQ(filled->cget_products().at(0).unit_price, Money(850));
  EXPECT_EQ(filled->get_balance(Invoice_number(1)), Money(1250));
  EXPECT_EQ(filled->get_balance(Account(5600)), Money(1250));
  EXPECT_EQ(filled->get_user_email(), u8"post@min.dk");

  filled->save_all();
  // Taken after save_all because the master data is part of the comparison and must be in the
  // state that was written.
  Book_view const saved(*filled);
  filled.reset();
  expect_same_book(saved, Book_view(open(u8"Ravn ApS 2024")));
  // Book_view only knows whether post-close entries exist, so their content is read from the file
  // itself, as format version 4.
  EXPECT_EQ(read_daybook(folder / u8"efterposteringer.csv"sv, 4), post_close);
}

// Each case damages one file with its checksum left alone, and expects a message that names the
// file.
TEST_F(Book_test, AByteChangedInAnyFileStopsTheOpeningNamingThatFile)
{
  fs::path folder;
  {
    auto const book = create(u8"Ravn ApS 2024", {line(u8"2", u8"b", u8"100,00", u8"1000")});
    folder = folder_of(book);
    write_file(folder / "bilag" / "bilag 0001-1 kvittering.pdf", voucher_fixtures::pdf_bytes);
    write_guarded(folder / "bilag.csv", "bilagsnummer;filnavn;check\n1;bilag 0001-1 kvittering.pdf;\n");
  }
  {
    // The list row above was written with an empty check column. The book is therefore opened and
    // saved once before any byte is changed, as the last case expects a change inside the PDF
    // itself to be noticed.
    auto book = open(u8"Ravn ApS 2024");
    book.save_all();
  }
  auto const checksum_failure = [&](std::u8string_view name) {
    return "Konsistenscheck fejlede for filen " + quoted(folder / name);
  };
  // Most files put their role and path on one line and the checksum failure on the next. The
  // master data and lineage messages keep it on the same line, and the two voucher lists have no
  // role at all.
  auto const in_role = [&](std::string_view role, std::u8string_view name) {
    return std::string(role) + quoted(folder / name) + ":\n" + checksum_failure(name);
  };
  struct Case {
    std::u8string_view file;
    std::string message;
  };
  Case const cases[] = {
      {u8"stamdata.csv", "Fejl ved læsning af metadata fil " + quoted(folder / u8"stamdata.csv"sv) + ": " +
                             checksum_failure(u8"stamdata.csv")},
      {u8"slægtslinje.csv", "Fejl ved læsning af slægtslinjefil " + quoted(folder / u8"slægtslinje.csv"sv) + ": " +
                                checksum_failure(u8"slægtslinje.csv")},
      {u8"kontoplan.csv", in_role("Fejl ved læsning af fil med kontoplan, ", u8"kontoplan.csv")},
      {u8"kunder.csv", in_role("Fejl ved læsning af fil med kunderegister, ", u8"kunder.csv")},
      {u8"varer.csv", in_role("Fejl ved læsning af fil med vareregister, ", u8"varer.csv")},
      {u8"fakturaer.csv", in_role("Fejl ved læsning af fil med fakturaer, ", u8"fakturaer.csv")},
      {u8"posteringer.csv", in_role("Fejl ved læsning af fil med posteringer, ", u8"posteringer.csv")},
      {u8"bogførte_kladdeposter.csv",
       in_role("Fejl ved læsning af fil med bogførte kassekladdeposter, ", u8"bogførte_kladdeposter.csv")},
      {u8"momskoder.csv", in_role("Fejl ved læsning af fil med momskoder, ", u8"momskoder.csv")},
      {u8"firma.csv", in_role("Fejl ved læsning af fil med firmadata, ", u8"firma.csv")},
      {u8"kassekladde.csv", in_role("Fejl ved læsning af fil med kassekladde, ", u8"kassekladde.csv")},
      {u8"efterposteringer.csv", in_role("Fejl ved læsning af fil med efterposteringer, ", u8"efterposteringer.csv")},
      {u8"kladdebilag.csv", checksum_failure(u8"kladdebilag.csv")},
      {u8"bilag.csv", checksum_failure(u8"bilag.csv")},
      {u8"bilag/bilag 0001-1 kvittering.pdf",
       "Fejl i bilagsliste linje 2: Konsistenscheck fejlede for filen \"bilag 0001-1 kvittering.pdf\" hørende til "
       "bilag 1"},
  };
  auto const before = snapshot(folder);
  for (auto const& c : cases) {
    auto const path = folder / c.file;
    SCOPED_TRACE(path.string());
    auto const original = read_file(path);
    auto changed = original;
    // Flipping the lowest bit always gives a different byte and keeps the length, so neither a
    // size check nor a missing line can give the damage away.
    changed[changed.size() / 2] ^= 0x01;
    write_file(path, changed);
    EXPECT_THROW_MSG(open(u8"Ravn ApS 2024"), std::runtime_error, c.message);
    // Put back at once, so the next case fails on its own file and not on this one.
    write_file(path, original);
  }
  // Also shows that none of the refused openings wrote anything to the folder.
  EXPECT_EQ(snapshot(folder), before);
  EXPECT_NO_THROW(open(u8"Ravn ApS 2024"));
}

// Here the checksums of the edited files are valid, so it is the content that the opening must
// refuse.
TEST_F(Book_test, FolderThatContradictsItselfIsRefused)
{
  // The message is a function of the folder because some texts quote its path, which is known only
  // after the book has been created.
  struct Case {
    std::u8string name;
    std::function<void(fs::path const&)> spoil;
    std::function<std::string(fs::path const&)> message;
  };
  // Wraps a text that does not depend on the folder; the inner lambda keeps its own copy of it.
  auto const fixed = [](std::string text) { return [text](fs::path const&) { return text; }; };
  Case const cases[] = {
      {u8"Nyere",
       [](fs::path const& folder) {
         // The current format is 4, so 5 stands for a book from a later program, and the message
         // has to name that program version.
         edit_metadata(folder, [](Metadata& m) {
           m.set_file_layout_version(5);
           m.set_ravnbok_version(u8"Ravnbok 9.1");
         });
       },
       fixed("Regnskabet er oprettet med en nyere version (Ravnbok 9.1) af Ravnbok end denne\n"
             "og kan ikke indlæses med denne version af Ravnbok\n")},
      {u8"Omdøbt",
       [](fs::path const& folder) { edit_metadata(folder, [](Metadata& m) { m.set_book_name(u8"Andet"); }); },
       fixed("Intern fejl ved åbning af eksisterende regnskab \"Omdøbt\"\n"
             "I regnskabets stamdata er navnet \"Andet\"\n"
             "Prøv at genskabe regnskabet fra seneste back-up")},
      {u8"Uden startdato",
       [](fs::path const& folder) {
         edit_metadata(folder, [](Metadata& m) { m.metadata_map[Metadata::date_from_label] = u8"1. marts"; });
       },
       fixed("Regnskabets start- eller slutdato er ugyldig")},
      {u8"Uden fakturanummer",
       [](fs::path const& folder) {
         edit_metadata(folder, [](Metadata& m) { m.set_next_invoice_number(Invoice_number()); });
       },
       fixed("Værdi for næste fakturanummer er ugyldig")},
      {u8"Fremmed slægt",
       [](fs::path const& folder) {
         write_guarded(Book_paths(folder).lineage(), "tid;uuid\n2024-01-01T00:00:00;en anden bog\n");
       },
       fixed("Konsistensfejl i regnskabet: metadata og slægtslinje stemmer ikke overens")},
      {u8"Uden debitorkonto",
       [](fs::path const& folder) {
         // Only the "&" is dropped, so account 5600 still exists but no longer has the shortcut
         // that the check looks for.
         std::string text(chart_text);
         text.replace(text.find("&deb"), 4, "deb");
         write_guarded(Book_paths(folder).layout(), text);
       },
       [](fs::path const& folder) {
         return "Fejl ved læsning af fil med kontoplan, " + quoted(Book_paths(folder).layout()) +
                ":\nKonsistenscheck fejlede: debitorkonto med genvej &deb ikke fundet";
       }},
      // Lines on an invoice number count on no account of the chart once
      // debtor accounting is off.
      {u8"Ubalance",
       [](fs::path const& folder) {
         // The 100 on F1 then counts nowhere, while -100 still stands on account 1000, so the sum
         // over the chart is -100 instead of 0.
         edit_metadata(folder, [](Metadata& m) { m.set_debtor_accounting_usage(false); });
         write_guarded(Book_paths(folder).journal(), "sekvensnummer;tid;bilagsnummer;dato;tekst;konto;beløb\n"
                                                     "1;2024-03-01T10:00:00;1;2024-03-01;Salg;F1;100,00\n"
                                                     "2;2024-03-01T10:00:00;1;2024-03-01;Salg;1000;-100,00\n");
       },
       fixed("Konsistenscheck fejlede - regnskabet balancerer ikke!")},
      // Neither is a file edited by hand: the message says what is wrong.
      {u8"Folder for kontoplan",
       [](fs::path const& folder) {
         fs::remove(Book_paths(folder).layout());
         fs::create_directory(Book_paths(folder).layout());
       },
       [](fs::path const& folder) {
         return "Fejl ved læsning af fil med kontoplan, " + quoted(Book_paths(folder).layout()) + ":\nFilen " +
                quoted(Book_paths(folder).layout()) + " er ikke en fil, men en folder";
       }},
      {u8"Uden folder", [](fs::path const& folder) { fs::remove_all(folder); },
       [](fs::path const& folder) { return "Regnskabets folder " + quoted(folder) + " findes ikke"; }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(c.name));
    fs::path folder;
    {
      // The inner block closes the book before its folder is spoiled and opened again. Each case
      // has a name of its own, so the spoiled books lie side by side in one user folder.
      auto const book = create(c.name);
      folder = folder_of(book);
    }
    c.spoil(folder);
    EXPECT_THROW_MSG(open(c.name), std::runtime_error, c.message(folder));
  }
}

TEST_F(Book_test, BookWithoutItsOptionalFilesOpensAndWritesNothing)
{
  fs::path folder;
  {
    auto const book = create(u8"Ravn ApS 2024");
    folder = folder_of(book);
  }
  for (auto name : {u8"firma.csv"sv, u8"efterposteringer.csv"sv, u8"slægtslinje.csv"sv}) {
    fs::remove(folder / name);
    // The checksum goes together with its file, so the file is missing altogether rather than left
    // with an orphaned checksum.
    fs::remove(file_fingerprint::fingerprint_path(folder / name));
  }
  // Taken after the removals, so the comparison at the end shows that opening does not create the
  // missing files again.
  auto const before = snapshot(folder);
  auto const book = open(u8"Ravn ApS 2024");
  EXPECT_FALSE(book.has_post_close_daybook_entries());
  EXPECT_TRUE(book.cget_company_information().empty());
  EXPECT_FALSE(book.changed());
  EXPECT_EQ(snapshot(folder), before);
}

// Three old formats must end up as the same kind of book, despite their different signs, columns
// and files.
TEST_F(Book_test, OlderBookOpensUpgradedAndReopensAsItWasUpgraded)
{
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    auto const name = u8"Gammel " + string_to_u8string(std::to_string(version));
    auto const folder = write_old_book(name, version);
    std::optional<Book> book = open(name);
    EXPECT_TRUE(book->changed());
    EXPECT_EQ(book->get_metadata().get(Metadata::file_layout_version_label), u8"4");
    EXPECT_EQ(book->get_balance(Account(1000)), Money(-100));
    EXPECT_EQ(book->get_balance(Account(5820)), Money(100));
    EXPECT_EQ(book->cget_daybook().size(), 1u);
    EXPECT_EQ(book->cget_journaled_daybook_entries().at(0).posted,
              version < 3 ? u8"" : u8"2024-02-01T09:30:00");
    EXPECT_TRUE(book->cget_invoices().empty());
    EXPECT_EQ(book->cget_vouchers().get_list().size(), version < 3 ? 0u : 1u);
    EXPECT_EQ(book->cget_daybook_vouchers().get_list().size(), version < 3 ? 0u : 1u);
    // A book born without an identity keeps the one its name gives it.
    if (version == 1) {
      // The identity is the MD5 sum of the name, so it can be worked out again: copies of the same
      // old book get the same birth identity.
      EXPECT_EQ(book->get_metadata().get_birth_uuid(), string_to_u8string(MD5Sum("Gammel 1").finalize()));
    }

    for (auto file : data_files) {
      SCOPED_TRACE(fs::path(file).string());
      EXPECT_TRUE(file_fingerprint::validate_fingerprint(folder / file, false));
    }
    // For version 1 this line was stored as 100,00 without a sign, so finding the minus in the
    // file shows that the turned signs were written and not just applied in memory.
    EXPECT_NE(read_file(folder / "posteringer.csv").find("\"1000\";\"-100,00\""), std::string::npos);
    // The unreadable row that the version 3 folder held is gone and only the header is left.
    EXPECT_EQ(read_file(folder / "fakturaer.csv"),
              "\"kunde uuid\";\"fakturanummer\";\"fakturadato\";\"forfaldsdato\";\"fakturatotal\"\n");

    Book_view const upgraded(*book);
    // Closes the book so that its folder can be opened again; the second opening must find nothing
    // left to upgrade.
    book.reset();
    Book const reopened = open(name);
    EXPECT_FALSE(reopened.changed());
    expect_same_book(upgraded, Book_view(reopened));
  }
  // The check looks at the parent of the given folder, so this one call covers the siblings of all
  // three books.
  expect_nothing_left_beside(home / "1");
}

// An older book is normally rewritten on opening, but the read-only flag takes precedence: it is
// read in its old format, keeps version 3 and leaves the whole user folder as it was.
TEST_F(Book_test, ReadOnlyOlderBookOpensAsItIs)
{
  auto const folder = write_old_book(u8"Gammel", 3, true);
  auto const before = snapshot(home.path());
  {
    auto const book = open(u8"Gammel");
    EXPECT_TRUE(book.is_read_only());
    EXPECT_FALSE(book.changed());
    EXPECT_EQ(book.get_metadata().get_file_layout_version(), 3);
    EXPECT_EQ(book.get_balance(Account(1000)), Money(-100));
  }
  EXPECT_EQ(snapshot(home.path()), before);
}

// Written files of the new version beside old files of the old one would be
// read wrongly: a version 1 journal rewritten with the new signs, next to
// master data still saying version 1, opens with every amount negated. So a
// write that fails anywhere in the upgrade must leave the old folder whole.
TEST_F(Book_test, UpgradeStoppedByAFailedWriteLeavesTheOldFolder)
{
  auto const folder = write_old_book(u8"Gammel", 1);
  int const tries = expect_old_or_upgraded(folder, [](int n) {
    // Only call n fails and the later ones succeed again, unlike the full disk above, so this
    // covers a single write error at each point of the upgrade.
    return [n, calls = 0](system_calls::call) mutable { return ++calls == n ? EIO : 0; };
  });
  EXPECT_GT(tries, 100) << "too few writes were seen to have tried them all";
}

TEST_F(Book_test, RestoredFolderBecomesANewBookAndNoLinkIsFollowed)
{
  Temp_dir elsewhere;
  auto const backup = elsewhere / "backup";
  // The folder is copied and viewed while the book is open and unchanged, so both describe the
  // same state; the book is closed when the lambda returns.
  Book_view source_view = [&] {
    auto book = create(u8"Ravn ApS 2024", {line(u8"2", u8"b", u8"100,00", u8"1000")});
    fs::copy(folder_of(book), backup, fs::copy_options::recursive);
    return Book_view(book);
  }();
  auto const source_lineage = get_fingerprint_protected_lineage(backup / u8"slægtslinje.csv"sv);
  write_file(elsewhere / "hemmelig.txt", "ikke til bogen");
  fs::create_directory(elsewhere / "privat");
  write_file(elsewhere / "privat" / "id.pdf", voucher_fixtures::pdf_bytes);
  // One link to a file at the top level and one to a folder further down, so that neither kind is
  // copied or entered at any depth.
  fs::create_symlink(elsewhere / "hemmelig.txt", backup / "ekstra.csv");
  fs::create_symlink(elsewhere / "privat", backup / "bilag" / "privat");

  // A separate user folder, since a restore is refused where a book of that name is already in the
  // index.
  Temp_dir other_home;
  Ravnbok_user_files other_user_files{other_home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  std::optional<Book> restored = Book(other_user_files, general, temporary, backup);
  auto const folder = folder_of(*restored);
  EXPECT_EQ(folder, other_home / "1");
  EXPECT_TRUE(restored->changed());
  // symlink_status looks at the link itself. A plain exists would follow it and could miss a link
  // whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "ekstra.csv")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "bilag" / "privat")));
  for (auto const& [name, content] : snapshot(folder)) EXPECT_EQ(content.find("->"), std::string::npos) << name;

  auto const& entries = restored->cget_journal().get_all_entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].text, u8"Indlæst fra sikkerhedskopi");
  EXPECT_EQ(restored->cget_daybook(), source_view.daybook);
  // A restored book counts as the same book by birth, although it lies in a new folder and has a
  // journal line about the restore.
  EXPECT_EQ(restored->get_metadata().get_birth_uuid(), source_view.metadata.at(Metadata::birth_uuid_label));
  EXPECT_EQ(source_lineage.compare(get_fingerprint_protected_lineage(folder / u8"slægtslinje.csv"sv)), 2);

  Book_view const restored_view(*restored);
  restored.reset();
  // The s suffix makes the name a u8string, which selects opening by name; a path in this place
  // would mean a backup folder to restore.
  expect_same_book(restored_view, Book_view(Book(other_user_files, general, temporary, u8"Ravn ApS 2024"s)));
}

TEST_F(Book_test, RestoreOfAnIndexedNameIsRefusedWithoutANewFolder)
{
  Temp_dir elsewhere;
  auto const backup = elsewhere / "backup";
  fs::copy(folder_of(create(u8"Ravn ApS 2024")), backup, fs::copy_options::recursive);
  auto const before = snapshot(home.path());
  // Only the backup path is passed in, so the name in the message comes from the master data of
  // the backup.
  EXPECT_THROW_MSG(Book(user_files, general, temporary, backup), std::runtime_error,
                   "Et regnskab med navn\n\"Ravn ApS 2024\"\n findes allerede");
  EXPECT_EQ(snapshot(home.path()), before);
}

// Restoring combines with the two other rules for old books: read-only ones are taken as they are,
// others are upgraded on the way in.
TEST_F(Book_test, RestoreOfAReadOnlyBookWritesNothingAndOfAnOlderOneUpgrades)
{
  Temp_dir elsewhere;
  fs::copy(write_old_book(u8"Skrivebeskyttet", 3, true), elsewhere / "skrivebeskyttet", fs::copy_options::recursive);
  fs::copy(write_old_book(u8"Gammel", 1), elsewhere / "gammel", fs::copy_options::recursive);

  Temp_dir other_home;
  Ravnbok_user_files other_user_files{other_home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  {
    Book const restored(other_user_files, general, temporary, elsewhere / "skrivebeskyttet");
    EXPECT_FALSE(restored.changed());
    // Equal snapshots mean that not even the journal line about the restore was added.
    EXPECT_EQ(snapshot(folder_of(restored)), snapshot(elsewhere / "skrivebeskyttet"));
  }
  Book const restored(other_user_files, general, temporary, elsewhere / "gammel");
  EXPECT_EQ(restored.get_metadata().get_file_layout_version(), 4);
  EXPECT_EQ(restored.cget_journal().get_all_entries().back().text, u8"Indlæst fra sikkerhedskopi");
  EXPECT_EQ(restored.get_balance(Account(1000)), Money(-100));
  // A version 1 folder has no voucher list, so this file can only have been created by the
  // upgrade.
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(folder_of(restored) / "bilag.csv", false));
}

TEST_F(Book_test, CommentsStampTheBookWithANewIdentityEachTime)
{
  auto book = create(u8"Ravn ApS 2024");
  auto const folder = folder_of(book);
  auto const first_identity = book.get_metadata().get_current_uuid();
  book.add_journal_comment(u8"Kontoplan ændret", Transaction_or_invoice_number());
  auto const second_identity = book.get_metadata().get_current_uuid();
  book.add_journal_comment(u8"Momskoder ændret", Transaction_or_invoice_number());
  auto const third_identity = book.get_metadata().get_current_uuid();
  EXPECT_NE(first_identity, second_identity);
  EXPECT_NE(second_identity, third_identity);
  // Each comment gives a new current identity, while the birth identity on disk stays the same.
  EXPECT_EQ(book.get_metadata().get_birth_uuid(),
            get_fingerprint_protected_metadata(folder / "stamdata.csv").get_birth_uuid());

  std::ifstream lineage_file(folder / u8"slægtslinje.csv"sv);
  csv::Reader reader(lineage_file, true, csv::auto_traits());
  std::vector<std::u8string> row;
  std::vector<std::u8string> uuids;
  while (reader.get(row)) uuids.push_back(row.at(1));
  // Row 0 is the birth, row 1 the first save, and rows 2 and 3 are the two comments.
  ASSERT_EQ(uuids.size(), 4u);
  EXPECT_EQ(uuids[2], second_identity);
  EXPECT_EQ(uuids[3], third_identity);

  // Assigning an empty book closes the old one and frees its folder for the opening that follows.
  book = Book();
  Book const reopened = open(u8"Ravn ApS 2024");
  auto const& entries = reopened.cget_journal().get_all_entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].text, u8"Momskoder ændret");
  // Numbering carries on from the line made at creation: that is 1, and the comments are 2 and 3.
  EXPECT_EQ(entries[2].sequence_number, Sequence_number(3));
}

TEST_F(Book_test, ReadOnlyBookRefusesComments)
{
  fs::path folder;
  {
    auto const book = create(u8"Ravn ApS 2024");
    folder = folder_of(book);
  }
  // The flag is set in the file while the book is closed, so the next opening reads it.
  edit_metadata(folder, [](Metadata& m) { m.set_read_only_flag(true); });
  auto book = open(u8"Ravn ApS 2024");
  auto const before = snapshot(folder);
  EXPECT_THROW_MSG(book.add_journal_comment(u8"x", Transaction_or_invoice_number()), std::runtime_error,
                   "Regnskabet er skrivebeskyttet");
  // The refusal must come before the journal in memory is touched, not just before the write.
  EXPECT_EQ(book.cget_journal().get_all_entries().size(), 1u);
  EXPECT_EQ(snapshot(folder), before);
}

TEST_F(Book_test, SaveIntoAMissingFolderFailsAndChangesNothing)
{
  auto book = create(u8"Ravn ApS 2024");
  auto const folder = folder_of(book);
  // Moves the folder away under the open book, which still holds the old path.
  fs::rename(folder, home / "væk");
  auto const metadata = book.get_metadata();
  EXPECT_THROW_MSG(book.save(book.cget_layout()), std::runtime_error,
                   "Fejl ved skrivning af kontoplan til filen " + quoted(folder / "kontoplan.csv") +
                       ": filen kunne ikke oprettes: folderen findes ikke");
  EXPECT_THROW_MSG(book.save(book.cget_journaled_daybook_entries()), std::runtime_error,
                   "Fejl ved skrivning af bogførte kladdeposteringer til filen " +
                       quoted(folder / u8"bogførte_kladdeposter.csv"sv) +
                       ": filen kunne ikke oprettes: folderen findes ikke");
  EXPECT_THROW(book.save_metadata_and_update_lineage(), std::runtime_error);
  // The identity in memory may only change once the write has succeeded; otherwise the book would
  // carry a stamp that exists nowhere on disk.
  EXPECT_EQ(book.get_metadata().get_current_uuid(), metadata.get_current_uuid());
  // The folder is back in its place before the book is destroyed at the end of the test.
  fs::rename(home / "væk", folder);
}

TEST_F(Book_test, LastBackupStampInUtcFormReadsAsLocalTime)
{
  // Fixes the zone, so the expected hour does not depend on the machine. Copenhagen is one hour
  // ahead of UTC on 1 March, before summer time starts, so 12:00Z reads as 13:00.
  test_support::Scoped_env zone("TZ", "Europe/Copenhagen");
  fs::path folder;
  {
    auto const book = create(u8"Ravn ApS 2024");
    // A book that has never been backed up gives a default date and time rather than an error.
    EXPECT_EQ(book.get_last_backup_time(), Simple_date_time());
    folder = folder_of(book);
  }
  edit_metadata(folder, [](Metadata& m) { m.metadata_map[Metadata::last_backup_label] = u8"2024-03-01T12:00:00Z"; });
  EXPECT_EQ(open(u8"Ravn ApS 2024").get_last_backup_time(), Simple_date_time(2024, 3, 1, 13, 0, 0));
}

TEST_F(Book_test, EmptyBookHasNoFolderAndCannotBeSaved)
{
  Book book;
  EXPECT_FALSE(book.is_valid());
  EXPECT_TRUE(book.cget_owner().get_book_folder().empty());
  // Saving without a book is treated as a programming error that ends the process instead of
  // throwing. EXPECT_EXIT runs it in a child process and matches the failed condition in its error
  // output.
  EXPECT_EXIT(book.save_all(), testing::ExitedWithCode(1), "is_valid\\(\\)");
}

}  // namespace
