// One company's accounts for one period: every part of the book held by value
// in memory and mirrored file by file in its numbered folder, whose lock the
// book holds for as long as it lives. A default Book is the empty book, the
// one the program holds while no book is open.
//
// How a view uses the book:
// - Ownership. The main window owns the open Book by value and replaces it
//   by a move when another book is opened; a view gets a reference for as
//   long as it is shown and never keeps it past that. The book belongs to
//   the GUI thread; workers lock books through Book_owner instead, and meet
//   an open book as one in use.
// - Reading. The cget_ parts are the book's own members, read in place.
//   Every change replaces a part whole, so a view keeps account, voucher
//   and invoice numbers, never iterators, pointers or references into a part,
//   and reads again what it shows after every changing call.
// - Checking. check() changes nothing: it gives the lines as they would be
//   posted, writes the warnings the user must confirm, and refuses with
//   Journal::daybook_error, which names the line to mend.
// - Changing. Every public call that is not const is one change: it passes
//   the guards (check_not_read_only, and check_not_closed where the
//   accounts or the period change), works on copies of the parts it touches
//   (Book::Change, internal/book_change.hpp) or on the frame's own members,
//   remembering their old values (Book::Edit, internal/book_edit.hpp),
//   writes every file it touched as one File_commit, and ends with the
//   stamp: a new identity and time of update in the master data, appended
//   to the lineage.
// - Failure. A change that throws leaves the book in memory and on disk as
//   it was before the call: its message is the user's to see, and there is
//   nothing to undo. The one exception is posting: lines the journal refuses
//   are kept as the daybook, to be mended. A change stopped by a crash is
//   undone from its record when the folder is next locked. A change once
//   made is not undone; the journal is corrected by new postings.
// - Afterwards. Besides the parts, get_metadata() and changed() are new, as
//   are the out-parameters of the posting calls, which tell what was posted
//   and which voucher files moved from the daybook's store into the book.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "quorix/simple_date_time.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/customer.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/known_file.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/lineage.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_engine/product.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_engine/vouchers.hpp"

namespace quorix {

struct General_settings;
struct Temporary_settings;
class File_commit;
class Ravnbok_user_files;

class Book {
public:
  using Account_number = quorix::Account_number;

  // The shortcut that marks the chart's collective account for customers.
  static constexpr std::u8string_view debtor_shortcut_key = u8"&deb";
  // The layout of the files this program writes; older ones are upgraded.
  static constexpr int current_file_version = 4;

  struct Debtor_accounting_info {
    bool used = false;
    // The chart's collective account for customers.
    Account_number debtor_account;
    Invoice_number next_invoice_number;
  };

  Book() = default;
  // A book in memory only, with no folder behind it. The name is cleaned as
  // a stored text; an empty name or date is refused with a Danish message.
  Book(std::u8string const& name, Simple_date date_from, Simple_date date_to, Layout layout,
       std::map<Invoice_number, Invoice> invoices, Debtor_accounting_info debtor_accounting_info, Journal journal,
       Company_information company_information = {});

  // When a new book gets its index row: at once, or with the change of
  // another book that makes it (set_closed(successor)); until then the
  // folder is nobody's book and goes again with the object.
  enum class Indexing { now, with_predecessor };
  // A new book in a new numbered folder, every file written. The folder and
  // its index row go again when anything fails.
  Book(Ravnbok_user_files& user_files, General_settings const& general_settings,
       Temporary_settings const& temporary_settings, std::u8string const& name, Simple_date date_from,
       Simple_date date_to, Layout const& layout, Vat_codes const& vat_codes, std::vector<Daybook_entry> const& daybook,
       Customers const& customers, std::vector<Product> const& products,
       std::map<Invoice_number, Invoice> const& invoices, Debtor_accounting_info debtor_accounting_info,
       Company_information const& company_information, Indexing indexing = Indexing::now);
  // The indexed book of that name, read, verified and locked. A book of an
  // older file version is upgraded in a copy of its folder that replaces the
  // folder only once every file is written.
  Book(Ravnbok_user_files& user_files, General_settings const& general_settings,
       Temporary_settings const& temporary_settings, std::u8string const& name);
  // The book in a folder whose lock the caller already holds.
  Book(Book_owner owner, Ravnbok_user_files& user_files, General_settings const& general_settings,
       Temporary_settings const& temporary_settings);
  // A copy of the folder (an unpacked backup) as a new book in a new numbered
  // folder. Symbolic links in the folder are not followed and not copied.
  // The cancel flag, when given, is looked at before each file is copied and
  // before the book is written (user_cancel): stopped there, the new folder
  // goes again.
  Book(Ravnbok_user_files& user_files, General_settings const& general_settings,
       Temporary_settings const& temporary_settings, std::filesystem::path const& folder,
       std::atomic<bool> const* cancel = nullptr);
  // The same restore into the empty folder the owner holds, committed at
  // the end; a restore over an existing book makes the book beside it so.
  Book(Book_owner owner, Ravnbok_user_files& user_files, General_settings const& general_settings,
       Temporary_settings const& temporary_settings, std::filesystem::path const& folder,
       std::atomic<bool> const* cancel = nullptr);

  Book(Book const&) = delete;
  Book& operator=(Book const&) = delete;
  Book(Book&&) = default;
  // Member by member; the lock this book held goes with `other`.
  Book& operator=(Book&&) = default;
  ~Book() = default;

  bool is_empty() const { return book_name.empty(); }
  bool is_valid() const { return !is_empty(); }
  bool is_closed() const { return closed; }
  bool is_read_only() const { return read_only; }
  // Stamped in this run: created, restored, upgraded or edited.
  bool changed() const { return book_changed; }

  std::u8string const& get_book_name() const { return book_name; }
  Simple_date get_date_from() const { return date_from; }
  Simple_date get_date_to() const { return date_to; }
  bool has_post_close_daybook_entries() const { return !post_close_daybook_entries.empty(); }
  Metadata get_metadata() const { return metadata; }
  Book_owner const& cget_owner() const { return owner; }
  Layout const& cget_layout() const { return layout; }
  Vat_codes const& cget_vat_codes() const { return vat_codes; }
  Journal const& cget_journal() const { return journal; }
  std::vector<Daybook_entry> const& cget_daybook() const { return daybook; }
  std::vector<Journaled_daybook_entry> const& cget_journaled_daybook_entries() const
  {
    return journaled_daybook_entries;
  }
  Daybook_vouchers const& cget_daybook_vouchers() const { return daybook_vouchers; }
  Daybook_vouchers& cget_daybook_vouchers() { return daybook_vouchers; }
  Vouchers const& cget_vouchers() const { return vouchers; }
  Customers const& cget_customers() const { return customers; }
  std::vector<Product> const& cget_products() const { return products; }
  std::map<Invoice_number, Invoice> const& cget_invoices() const { return invoices; }
  Company_information const& cget_company_information() const { return company_information; }
  Ravnbok_user_files const& cget_user_files() const;
  Ravnbok_user_files& get_user_files() const;

  // As the master data records them; the empty time when never backed up.
  Simple_date_time get_last_update_time() const;
  Simple_date_time get_last_backup_time() const;

  bool debtor_accounting_is_used() const { return debtor_accounting_info.used; }
  Account_number get_debtor_account_number() const { return debtor_accounting_info.debtor_account; }
  Invoice_number get_next_invoice_number() const { return debtor_accounting_info.next_invoice_number; }
  Debtor_accounting_info get_debtor_accounting_info() const { return debtor_accounting_info; }
  Account_description get_debtor_account() const;
  bool is_debtor_account(Account_or_invoice_number number) const;
  bool is_debtor_account(Account_number number) const;

  // A typed account: an invoice number ("F17") while debtor accounting is
  // used, otherwise the number of the account found by number, name or
  // shortcut; invalid when there is none.
  Account_or_invoice_number get_account_or_invoice_number(std::u8string const& text) const;

  Money get_balance(Account_number account) const;
  Money get_balance(Invoice_number invoice) const;
  Money get_balance(Account_or_invoice_number number) const;

  // The address that the journal's audit stamp names: the company's own.
  std::u8string get_user_email() const;

  // The guards of every change; each throws a Danish refusal.
  void check_not_read_only() const;
  void check_not_closed() const;

  // Each writes the value given, the book's own or a copy about to be
  // swapped in, to its file; the book itself does not change. A failure
  // throws std::runtime_error naming the file. Inside a change of the book
  // the file goes in with the rest of the change.
  void save(Journal const& value) const;
  void save(Layout const& value) const;
  void save(Customers const& value) const;
  void save(std::vector<Product> const& value) const;
  void save(Vat_codes const& value) const;
  void save(std::vector<Daybook_entry> const& value) const;
  void save(std::vector<Journaled_daybook_entry> const& value) const;
  void save(std::vector<Daybook_entry> const& value, std::filesystem::path const& path) const;
  void save(std::map<Invoice_number, Invoice> const& value) const;
  void save(Company_information const& value) const;

  // Rewrites every file of the folder from the members, the stamp included,
  // as one change: all of it or, on any failure, none.
  void save_all();
  // The stamp that closes every change: marks the book changed, gives it a
  // new identity and time of update in "stamdata.csv" and appends both to
  // "slægtslinje.csv", the two together.
  void save_metadata_and_update_lineage();
  void update_lineage(Simple_date_time update_time, std::u8string const& current_uuid);
  // A stamped comment line in the journal; an invalid number names no
  // voucher, a valid one must have postings.
  void add_journal_comment(std::u8string const& text, Transaction_or_invoice_number number);

  // Changes of the book's frame: chart, VAT codes, period, name and flags
  // (book_editing.cpp). Each writes what it changed and stamps the book; a
  // change that fails at any write leaves folder and book as they were.
  void add_account(Account_description const& account);
  // All or none: one refused account leaves the chart as it was.
  void add_accounts(std::vector<Account_description> const& accounts);
  void update_account(Account_description const& account);
  void delete_account(Account_number account_number);
  // With debtor accounting on, a name or shortcut that reads as an invoice
  // number ("F" or "f" and a digit) is refused.
  void check_account_for_invoice_number_prefix(Account_description const& account) const;
  // The chart of a closed book changes only while the run permits changes
  // of a closed book, as the chart view asks too.
  void check_chart_may_change() const;
  std::string layout_sanity_check() const;
  // The income sum account of the period's result ("&pr" or "periodens
  // resultat") and the liability account it is carried to ("&or" or "årets
  // resultat"); a chart without them is refused.
  Account_description get_result_account() const;
  Account_description get_carried_result_account() const;
  void refresh_vat_codes(std::filesystem::path vat_codes_file);
  void change_dates(Simple_date first_day, Simple_date last_day);
  void rename(std::u8string const& new_name);
  // The name proposed for the next period: every stand-alone four-digit
  // year raised by one; empty when the name holds no such group.
  std::u8string compose_new_book_name() const;
  void set_read_only(bool flag);
  void set_closed();
  // The master data a user edits together, changed as one: every value is
  // checked before anything is written, and folder and index take all of
  // them or none. A lifted write protection lets the other changes
  // through, a new one comes after them; lifting it from a book of an older
  // file version upgrades the folder first, in a change of its own.
  struct Master_data {
    std::u8string name;
    Simple_date first_day;
    Simple_date last_day;
    // Read only with debtor accounting.
    Invoice_number next_invoice_number;
    bool read_only = false;
  };
  void change_master_data(Master_data const& wanted);
  // Marks the book closed and gives its successor, a new book made with
  // Indexing::with_predecessor, its index row, as one change: a crash
  // leaves this book open and no successor, or both as a close makes them.
  void set_closed(Book& successor);

  // The debtor module (book_debtor.cpp).
  void activate_debtor_accounting(Account_description const& debtor_account, Invoice_number first_invoice_number);
  // The refusals of the activation, in its order, without changing anything.
  void check_debtor_accounting_activation(Account_description const& debtor_account,
                                          Invoice_number first_invoice_number) const;
  void change_next_invoice_number(Invoice_number number);
  void update_company_information(Company_information const& information);
  void add_customer(Customer const& customer);
  // All or none, one journal comment per customer.
  void add_customers(std::vector<Customer> const& new_customers);
  void add_customers(Customers const& new_customers);
  void update_customer(Customer const& customer);
  // Refused whole when any of them has invoices.
  void delete_customers(std::vector<Customer> const& list);
  void add_product(Product const& product);
  void add_products(std::vector<Product> const& list);
  // The updated product moves to the end of the list.
  void update_product(Product const& product);
  void delete_product(Product const& product);
  void delete_products(std::vector<Product> const& list);
  // One row per invoice in number order, with what the journal holds on it;
  // empty for the empty book. Without settled_too, the settled invoices get
  // no row: most of a book's invoices are paid.
  std::vector<Invoice_balance> get_invoice_balance_list(bool settled_too = true) const;
  // What the customer owes on all invoices and credit notes: a valid zero
  // when there are none.
  Money get_balance_for_customer(std::string const& customer_uuid) const;

  // Checking and posting. A check changes nothing. A posting and every other
  // change below is made on copies of the parts it touches and writes all
  // their files, or puts back the old ones: when it fails, the book in
  // memory and on disk is the one before it.
  std::vector<Accounting_entry> check(std::vector<Daybook_entry> const& lines, std::ostream* warnings) const;
  std::vector<Accounting_entry> check(std::vector<Daybook_entry> const& lines, Invoice_number new_invoice,
                                      std::ostream* warnings) const;
  // The journal's check of the lines and the store's files, after the check
  // of the names of the files that will be posted.
  std::vector<Accounting_entry> check(std::vector<Daybook_entry> const& lines, Daybook_vouchers const& vouchers,
                                      Invoice_number new_invoice, std::ostream* warnings) const;
  // The files that have a voucher number must have names that posting can
  // decorate: not empty, safe characters, not too long.
  void check_daybook_vouchers_filenames(std::set<Daybook_voucher_record> const& records) const;
  // With the book's own daybook voucher store.
  void commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries, bool& daybook_committed,
                                   std::set<Daybook_voucher_record>& committed_vouchers);
  // The same, and the lines the posting leaves for the next period's daybook
  // (a posting in a closed book) appended to the post-close lines in the
  // same change: they are stored exactly when the posting is.
  void commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries,
                                   std::vector<Daybook_entry> const& post_close_entries, bool& daybook_committed,
                                   std::set<Daybook_voucher_record>& committed_vouchers);
  // Posts the lines with the store's numbered files and empties the daybook;
  // daybook_committed is true and committed_vouchers holds the files moved
  // once all of it is written. Lines the journal refuses are stored as the
  // daybook, to be mended.
  void commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries, Daybook_vouchers& vouchers,
                                   bool& daybook_committed, std::set<Daybook_voucher_record>& committed_vouchers);
  // Posts the invoice's lines, records the invoice, takes the next invoice
  // number and moves the store's numbered files in, all as one change;
  // invoice_committed is true once it is made.
  void commit_invoice(Invoice const& invoice, std::vector<Daybook_entry> const& entries, Daybook_vouchers& vouchers,
                      bool issued, bool& invoice_committed);
  // Stores the lines as the daybook when they differ from it.
  void update_daybook(std::vector<Daybook_entry> const& entries);

  // Lines posted in a closed book, kept for the next period's daybook.
  void append_post_close_daybook_entries(std::vector<Daybook_entry> const& entries);
  // Writes them to the target, which gets a checksum sibling, and empties
  // the list; nothing when there are none.
  void transfer_post_close_daybook_entries(std::filesystem::path const& target);
  // Appends the lines of a daybook file to the daybook.
  void import_daybook_entries(std::filesystem::path const& source);

  // The daybook's voucher files; then renaming a posted one.
  Daybook_vouchers::add_result add_daybook_voucher(Transaction_or_invoice_number number,
                                                   std::filesystem::path const& file);
  // Tells whether the file had been deleted outside the program.
  Daybook_vouchers::Removal remove_daybook_voucher(Daybook_voucher_record const& record);
  Daybook_voucher_record change_daybook_voucher_transaction_number(Daybook_voucher_record const& record,
                                                                   Transaction_or_invoice_number number);
  Daybook_voucher_record change_daybook_voucher_original_filename(Daybook_voucher_record const& record,
                                                                  std::filesystem::path new_name);
  // Returns the files left out, each with why; the others are copied.
  std::vector<Daybook_vouchers::Not_copied> export_daybook_vouchers(std::filesystem::path const& folder) const;
  void rename_voucher(Voucher_record const& record, std::u8string new_name);

private:
  // The two ways a change is made, each one commit of files that a crash
  // leaves wholly done or wholly undone (file_commit.hpp). A Change works
  // on copies of the parts it touches and the book takes them only once
  // the commit is made (internal/book_change.hpp). An Edit changes the
  // book's own members and puts back their old values when the commit
  // fails (internal/book_edit.hpp): the frame (name, period, flags) has no
  // part to copy, a rename reaches into the index, and lifting the write
  // protection of an older book upgrades the whole folder from the members.
  class Change;
  class Edit;
  // The steps of the frame's changes that are shared: a refusal of a new
  // period, and each value applied to the members with its journal comment,
  // inside an Edit.
  void check_period(Simple_date first_day, Simple_date last_day) const;
  void apply_name(std::u8string const& name);
  void apply_period(Simple_date first_day, Simple_date last_day);
  void apply_read_only(bool flag);
  void apply_next_invoice_number(Invoice_number number);
  static std::u8string next_invoice_number_comment(Invoice_number from, Invoice_number to);
  // The record of the book folder's changes; every change of the folder is
  // recovered from it under the book's lock.
  std::filesystem::path change_record() const;

private:
  void read();
  void post_daybook(std::vector<Daybook_entry> const& entries, std::vector<Daybook_entry> const& post_close_entries,
                    Daybook_vouchers& vouchers, bool& daybook_committed,
                    std::set<Daybook_voucher_record>& committed_vouchers);
  // Copies the folder into the owner's, reads it, records the restore and
  // commits the owner.
  void restore_from(std::filesystem::path const& folder, std::atomic<bool> const* cancel);
  // Brings a book of an older file version to the current one without ever
  // leaving the folder half written.
  void upgrade_folder();
  // Every file written into the target folder as part of the commit, the
  // voucher lists by the stores given, which belong to that folder.
  void save_all_in(Book_paths const& target, Daybook_vouchers const& target_daybook_vouchers,
                   Vouchers const& target_vouchers, File_commit& files);
  // The names of the files that save_all_in writes from the book's own
  // members, checksum siblings included: all but the voucher lists.
  static std::set<std::filesystem::path> names_written_from_members();
  void save_metadata_and_update_lineage_in(Book_paths const& target, File_commit& files);
  // The journal and the posted lines, the files that grow with the book,
  // written to the folder's own files or to those of a target folder.
  void save_journal_in(Book_paths const& target, Journal const& value, File_commit* files) const;
  void save_posted_in(Book_paths const& target, std::vector<Journaled_daybook_entry> const& value,
                      File_commit* files) const;
  // The invoice list, which grows at its end as invoices get ever higher
  // numbers.
  void save_invoices_in(std::filesystem::path const& path, std::map<Invoice_number, Invoice> const& value,
                        File_commit* files) const;
  // After a change that failed, nothing is known of the files on disk.
  void forget_files_on_disk() const;
  // After a change that was made: a file grown in place has a new time of
  // change, which a later change must know to append to it again; a file
  // written whole that the change grew in place is that file.
  void note_files_on_disk(File_commit const& files) const;

  Ravnbok_user_files* user_files = nullptr;
  General_settings const* general_settings = nullptr;
  Temporary_settings const* temporary_settings = nullptr;
  Book_owner owner;
  std::u8string book_name;
  std::filesystem::path book_folder;
  Simple_date date_from;
  Simple_date date_to;
  bool closed = false;
  bool read_only = false;
  Debtor_accounting_info debtor_accounting_info;
  Metadata metadata;
  Lineage lineage;
  Layout layout;
  Vat_codes vat_codes;
  std::vector<Daybook_entry> daybook;
  Journal journal;
  std::vector<Journaled_daybook_entry> journaled_daybook_entries;
  std::vector<Daybook_entry> post_close_daybook_entries;
  Daybook_vouchers daybook_vouchers;
  Vouchers vouchers;
  Customers customers;
  std::vector<Product> products;
  std::map<Invoice_number, Invoice> invoices;
  Company_information company_information;
  Book_paths paths;
  bool book_changed = false;
  // The commit that the book's files join while a change runs.
  File_commit* change_in_progress = nullptr;
  // Of the journal's file and the posted lines' file: how many rows each
  // holds as this program writes them, and the file itself, so that a
  // change which only appends writes only what it adds, in place.
  struct Grown_file {
    std::size_t rows = 0;
    Known_file file;
  };
  mutable std::optional<Grown_file> journal_on_disk;
  mutable std::optional<Grown_file> posted_on_disk;
  // And of the invoice list, with the number of its last row.
  mutable std::optional<Grown_file> invoices_on_disk;
  mutable Invoice_number last_invoice_on_disk;
};

}  // namespace quorix
