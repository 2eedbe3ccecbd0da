/*
 * Keeps a book's data in memory and writes it to the files of a book folder through
 * fingerprint-protected streams. The saves check that the book is valid and hand
 * change_in_progress down to the file writers, which stage the file in that change, or put it in
 * place at once when there is none. The journal, the posted daybook lines and the invoices grow at
 * the end, so the book remembers what it last wrote of them and lets the next file start with
 * those bytes. That memory has to be dropped whenever the file may hold something else. Saving the
 * whole book or its metadata needs a change, and opens one when none is in progress.
 */
#include "ravnbok_engine/book.hpp"

#include <optional>
#include <sys/stat.h>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/book_change.hpp"
#include "ravnbok_engine/internal/book_edit.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// Every failure leaves here as a runtime_error, whatever its type was, so callers can tell it by
// its text but not by its type. The failure text must end with a space, as the path follows it
// directly.
[[noreturn]] void report_write_failure(fs::path const& path, std::string_view failure, std::exception const& e)
{
  std::string const message = composer() << failure << quoted_path(path) << ": " << e.what();
  logging::Log_error() << message;
  throw std::runtime_error(message);
}

// With a change the finished file is only staged, and takes its real name when the change is
// committed. A null change means that the file stands alone and is put in place here.
void commit(fingerprint_protected_ofile& out, File_commit* change)
{
  if (change)
    out.commit(*change);
  else
    out.commit();
}

// One data file of the folder, written whole through the guarded stream, on
// its own or into a change. Any failure, the writer's own included, is
// reported with the file's role and path; the old file then stays as it was.
template <typename Write>
void write_book_file(fs::path const& path, std::string_view failure, File_commit* change, Write&& write)
{
  try {
    fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
    out.require_open("filen kunne ikke oprettes");
    write(out);
    commit(out, change);
  } catch (std::exception const& e) {
    report_write_failure(path, failure, e);
  }
}

// A file of rows that only grows. When on_disk tells that the file holds
// the first rows as written, the new file begins with its bytes and only
// the rows after them are written (write(out, from)); afterwards on_disk
// tells of the new file, or of nothing when the write failed.
// first_rows_kept tells that the first rows are still those written.
template <typename Grown_file, typename Write>
void write_grown_book_file(fs::path const& path, std::string_view failure, File_commit* change,
                           std::optional<Grown_file>& on_disk, std::size_t rows, Write&& write,
                           bool first_rows_kept = true)
{
  // With 120 rows on disk and 125 in memory the old bytes are kept and write starts from row 120.
  // With 118 in memory the rows no longer cover the file, so it is written anew from row 0. A file
  // of no rows gives nothing to build on and is written anew as well.
  bool const grown =
      first_rows_kept && on_disk && on_disk->rows > 0 && on_disk->rows <= rows && on_disk->file.is_at(path);
  try {
    // The two ways to open the stream are different constructors, so it is made in place once the
    // choice is known.
    std::optional<fingerprint_protected_ofile> out;
    if (grown)
      out.emplace(path, on_disk->file);
    else
      out.emplace(path, std::ios::binary | std::ios::trunc);
    out->require_open("filen kunne ikke oprettes");
    write(*out, grown ? on_disk->rows : 0);
    commit(*out, change);
    // Noted only after the commit went through. The count is of the rows in the whole file, not of
    // those just added. In a change the file may still be merely staged, which is why
    // note_files_on_disk goes over these notes.
    on_disk = Grown_file{rows, out->written()};
  } catch (std::exception const& e) {
    // Has to come before the report, which throws. With nothing remembered, the next save writes
    // the file from the first row.
    on_disk.reset();
    report_write_failure(path, failure, e);
  }
}

void save_layout(fs::path const& path, Layout const& layout, File_commit* change)
{
  write_book_file(path, "Fejl ved skrivning af kontoplan til filen ", change,
                  [&](std::ostream& out) { out << layout; });
  logging::Log_debug() << "layout saved to " << quoted_path(path);
}

void save_vat_codes(fs::path const& path, Vat_codes const& vat_codes, File_commit* change)
{
  write_book_file(path, "Fejl ved skrivning af momskoder til filen ", change,
                  [&](std::ostream& out) { out << vat_codes; });
  logging::Log_debug() << "vat codes saved to " << quoted_path(path);
}

// Takes any path because the daybook and the post-close daybook entries are written in the same
// format to different files.
void save_daybook(fs::path const& path, std::vector<Daybook_entry> const& daybook, File_commit* change)
{
  logging::Log_debug() << "saving daybook to " << path.native();
  write_book_file(path, "Fejl ved skrivning af kassekladde til filen ", change,
                  [&](std::ostream& out) { out << daybook; });
  logging::Log_debug() << "daybook saved to " << quoted_path(path);
}

void save_customers(fs::path const& path, Customers const& customers, File_commit* change)
{
  logging::Log_debug() << "saving customers to " << path.native();
  write_book_file(path, "Fejl ved skrivning af kunderegister til filen ", change,
                  [&](std::ostream& out) { out << customers; });
  logging::Log_debug() << "customers saved";
}

void save_products(fs::path const& path, std::vector<Product> const& products, File_commit* change)
{
  logging::Log_debug() << "saving products to " << path.native();
  write_book_file(path, "Fejl ved skrivning af vareregister til filen ", change,
                  [&](std::ostream& out) { out << products; });
  logging::Log_debug() << "products saved";
}

void save_company_information(fs::path const& path, Company_information const& information, File_commit* change)
{
  write_book_file(path, "Fejl ved skrivning af firmadata til filen ", change,
                  [&](std::ostream& out) { out << information; });
  logging::Log_debug() << "company information saved to " << quoted_path(path);
}

}  // namespace

// The name is cleaned before it is checked, so one that cleaning leaves empty is refused too. The
// initialiser list sets neither paths nor user_files, which is why the accessors below test the
// pointer before they use it.
Book::Book(std::u8string const& name, Simple_date date_from, Simple_date date_to, Layout layout,
           std::map<Invoice_number, Invoice> invoices, Debtor_accounting_info debtor_accounting_info, Journal journal,
           Company_information company_information)
    : book_name(internal::stored_text(name)),
      date_from(date_from),
      date_to(date_to),
      debtor_accounting_info(debtor_accounting_info),
      layout(std::move(layout)),
      journal(std::move(journal)),
      invoices(std::move(invoices)),
      company_information(std::move(company_information))
{
  if (book_name.empty()) throw std::runtime_error("Regnskabets navn er tomt");
  if (date_from.empty() || date_to.empty()) throw std::runtime_error("Regnskabets start- eller slutdato er ugyldig");
}

Ravnbok_user_files const& Book::cget_user_files() const
{
  oops::precondition(is_valid() && user_files != nullptr, "cget_user_files", "is_valid()");
  return *user_files;
}

// A const book still gives out a reference that can be changed through, since its constness covers
// the pointer and not the object pointed to.
Ravnbok_user_files& Book::get_user_files() const
{
  oops::precondition(is_valid() && user_files != nullptr, "get_user_files", "is_valid()");
  return *user_files;
}

Simple_date_time Book::get_last_update_time() const { return metadata.last_update(); }

// An empty text gives a default Simple_date_time here and is not passed to the conversion.
Simple_date_time Book::get_last_backup_time() const
{
  auto const text = metadata.get_last_backup_time_string();
  return text.empty() ? Simple_date_time() : local_from_possibly_zulu_string(text);
}

// Looks the account up whether or not debtor accounting is in use; is_debtor_account is the one
// that asks about that.
Account_description Book::get_debtor_account() const
{
  oops::precondition(is_valid(), "get_debtor_account", "is_valid()");
  return layout.get_account_description(debtor_accounting_info.debtor_account);
}

// The account kept in debtor_accounting_info counts only while debtor accounting is used. With it
// switched off the answer is false even for that very number.
bool Book::is_debtor_account(Account_or_invoice_number number) const
{
  return number.is_valid() && number.is_regular() && debtor_accounting_info.used &&
         number == debtor_accounting_info.debtor_account;
}

bool Book::is_debtor_account(Account_number number) const
{
  return is_debtor_account(Account_or_invoice_number(number));
}

Account_or_invoice_number Book::get_account_or_invoice_number(std::u8string const& text) const
{
  return layout.get_account_or_invoice_number(text, debtor_accounting_info.used);
}

Money Book::get_balance(Account_number account) const { return journal.get_balance(*this, account); }

Money Book::get_balance(Invoice_number invoice) const { return journal.get_balance(*this, invoice); }

Money Book::get_balance(Account_or_invoice_number number) const { return journal.get_balance(*this, number); }

// Uses find, so a book without the key gives an empty text and is not given an empty entry by
// being asked.
std::u8string Book::get_user_email() const
{
  auto const email = company_information.find(Company_information::email_key);
  return email == company_information.end() ? std::u8string() : email->second;
}

void Book::check_not_read_only() const
{
  if (read_only) throw std::runtime_error("Regnskabet er skrivebeskyttet");
}

void Book::check_not_closed() const
{
  if (closed) throw std::runtime_error("Regnskabet er afsluttet");
}

void Book::save(Journal const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_journal_in(paths, value, change_in_progress);
}

// Writes value to the journal file of target, which may be another folder, and value may be
// another journal than the book's. The remembered rows are used only when both are the book's own,
// because a row count says nothing about rows from elsewhere.
void Book::save_journal_in(Book_paths const& target, Journal const& value, File_commit* files) const
{
  logging::Log_debug() << "saving journal";
  // The file on disk holds the start of the book's own journal only.
  bool const own = target.journal() == paths.journal() && &value == &journal;
  // Another journal is about to replace the book's file. The note is dropped before the write, so
  // that it is gone even if the write fails.
  if (!own && target.journal() == paths.journal()) journal_on_disk.reset();
  // Stays empty, so a foreign file or value is written whole, and what is learned of it is thrown
  // away instead of overwriting the note on the book's own file.
  std::optional<Grown_file> other;
  write_grown_book_file(target.journal(), "Fejl ved skrivning af posteringer til filen ", files,
                        own ? journal_on_disk : other, value.size(),
                        [&](std::ostream& out, std::size_t from) { value.write(out, from); });
  logging::Log_debug() << "journal saved to " << quoted_path(target.journal());
}

// Follows the same rule as the journal: the rows on disk are reused only for the book's own
// vector, told by its address, at the book's own path.
void Book::save_posted_in(Book_paths const& target, std::vector<Journaled_daybook_entry> const& value,
                          File_commit* files) const
{
  logging::Log_debug() << "saving journaled daybook entries";
  auto const path = target.journaled_daybook_entries();
  bool const own = path == paths.journaled_daybook_entries() && &value == &journaled_daybook_entries;
  if (!own && path == paths.journaled_daybook_entries()) posted_on_disk.reset();
  std::optional<Grown_file> other;
  write_grown_book_file(path, "Fejl ved skrivning af bogførte kladdeposteringer til filen ", files,
                        own ? posted_on_disk : other, value.size(),
                        [&](std::ostream& out, std::size_t from) { write_journaled_daybook_entries(out, value, from); });
  logging::Log_debug() << "journaled daybook entries saved to " << quoted_path(path);
}

void Book::save_invoices_in(fs::path const& path, std::map<Invoice_number, Invoice> const& value,
                            File_commit* files) const
{
  logging::Log_debug() << "saving invoices to " << path.native();
  // A change saves its copy of the book's records, which only ever gains
  // records: the file still begins with the rows written when the last of
  // them is where it was and every record after it is new.
  bool const own = path == paths.invoices() && (&value == &invoices || change_in_progress != nullptr);
  // Without a change, a map that is not the book's own may differ in its first rows, so the note
  // on the old file cannot be used for it.
  if (!own && path == paths.invoices()) invoices_on_disk.reset();
  std::optional<Grown_file> other;
  // Must be a reference: write_grown_book_file updates the chosen note in place, and a copy would
  // lose the new row count.
  auto& on_disk = own ? invoices_on_disk : other;
  // The map is sorted by number, so a new invoice need not come last. Say three rows are on disk,
  // the last being 1003. Adding 1004 leaves 1003 in third place and only 1004 is written. Adding
  // 1000 moves 1003 to fourth place, the result is empty, and the file is written whole.
  auto const after_written = on_disk ? after_rows_written(value, last_invoice_on_disk, on_disk->rows) : std::nullopt;
  // The iterator in after_written is read only when from is above 0. That happens only for a grown
  // file, which requires first_rows_kept and so a value in after_written. The two conditions must
  // be kept in step.
  write_grown_book_file(
      path, "Fejl ved skrivning af fakturaliste til filen ", files, on_disk, value.size(),
      [&](std::ostream& out, std::size_t from) { write_invoices(out, value, from == 0 ? value.begin() : *after_written); },
      after_written.has_value());
  // Belongs with the row count in invoices_on_disk and is reached only after a write that
  // succeeded, since a failed one throws. An empty map leaves the old number standing, which does
  // no harm: with 0 rows noted, the next file is written whole.
  if (own && !value.empty()) last_invoice_on_disk = value.rbegin()->first;
  logging::Log_debug() << "invoices saved";
}

// The notes are made when a file is written into a change, which can be before it is in place.
// Here each one that the change does not confirm is dropped, and the next save of that file starts
// from row 0.
void Book::note_files_on_disk(File_commit const& files) const
{
  auto const note = [&files](std::optional<Grown_file>& grown, fs::path const& path) {
    if (grown && !files.keeps_known(path, grown->file)) grown.reset();
  };
  note(journal_on_disk, paths.journal());
  note(posted_on_disk, paths.journaled_daybook_entries());
  note(invoices_on_disk, paths.invoices());
}

// Forgetting costs one full write of each file and no data, so it is the choice whenever the files
// may no longer be those last written. The vouchers keep a note of their own for their list.
void Book::forget_files_on_disk() const
{
  journal_on_disk.reset();
  posted_on_disk.reset();
  invoices_on_disk.reset();
  vouchers.forget_list_on_disk();
}

void Book::save(Layout const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_layout(paths.layout(), value, change_in_progress);
}

void Book::save(Customers const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_customers(paths.customers(), value, change_in_progress);
}

void Book::save(std::vector<Product> const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_products(paths.products(), value, change_in_progress);
}

void Book::save(Vat_codes const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_vat_codes(paths.vat_codes(), value, change_in_progress);
}

// The check for a valid book is made by the overload this calls.
void Book::save(std::vector<Daybook_entry> const& value) const { save(value, paths.daybook()); }

void Book::save(std::vector<Journaled_daybook_entry> const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_posted_in(paths, value, change_in_progress);
}

// The file joins a change in progress whatever its path is, so it too appears only when that
// change is committed.
void Book::save(std::vector<Daybook_entry> const& value, fs::path const& path) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_daybook(path, value, change_in_progress);
}

void Book::save(std::map<Invoice_number, Invoice> const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_invoices_in(paths.invoices(), value, change_in_progress);
}

void Book::save(Company_information const& value) const
{
  oops::precondition(is_valid(), "save", "is_valid()");
  save_company_information(paths.company_information(), value, change_in_progress);
}

fs::path Book::change_record() const { return File_commit::record_beside(paths.metadata()); }

// Inside a change that is already open the files join it, and committing is left to whoever opened
// it. Otherwise an Edit is made for this save alone.
void Book::save_all()
{
  oops::precondition(is_valid(), "save_all", "is_valid()");
  if (change_in_progress) {
    save_all_in(paths, daybook_vouchers, vouchers, *change_in_progress);
    return;
  }
  Edit edit(*this);
  // change_in_progress is null up to here. The lambda reads it when it is run, and relies on the
  // Edit having set it by then.
  edit.run([this] { save_all_in(paths, daybook_vouchers, vouchers, *change_in_progress); });
}

// Stages the whole book in files and commits nothing; that is the caller's part. The contents come
// from the members while target names the folder, so the book can be written to another place than
// its own. The vouchers are handed in separately, as objects that do their own saving.
void Book::save_all_in(Book_paths const& target, Daybook_vouchers const& target_daybook_vouchers,
                       Vouchers const& target_vouchers, File_commit& files)
{
  oops::precondition(is_valid(), "save_all", "is_valid()");
  save_layout(target.layout(), layout, &files);
  save_vat_codes(target.vat_codes(), vat_codes, &files);
  save_daybook(target.daybook(), daybook, &files);
  save_journal_in(target, journal, &files);
  save_posted_in(target, journaled_daybook_entries, &files);
  save_daybook(target.post_close_daybook_entries(), post_close_daybook_entries, &files);
  save_customers(target.customers(), customers, &files);
  save_products(target.products(), products, &files);
  save_invoices_in(target.invoices(), invoices, &files);
  save_company_information(target.company_information(), company_information, &files);
  // Also replaces the book's own metadata and lineage, even when target is another folder, which
  // is why this method is not const.
  save_metadata_and_update_lineage_in(target, files);
  target_daybook_vouchers.save(files);
  target_vouchers.save(files);
}

// Has to match save_all_in: a data file added there from a member must be added here as well. The
// voucher files are left out, since the vouchers write those themselves. A default Book_paths is
// used so that the names do not come from this book's paths.
std::set<fs::path> Book::names_written_from_members()
{
  Book_paths const bare;
  std::set<fs::path> names;
  for (auto const& file : {bare.layout(), bare.vat_codes(), bare.daybook(), bare.journal(),
                           bare.journaled_daybook_entries(), bare.post_close_daybook_entries(), bare.customers(),
                           bare.products(), bare.invoices(), bare.company_information(), bare.metadata(),
                           bare.lineage()}) {
    names.insert(file);
    // The fingerprint of a file is kept at a path of its own, so the twelve files give two names
    // each.
    names.insert(file_fingerprint::fingerprint_path(file));
  }
  return names;
}

void Book::save_metadata_and_update_lineage()
{
  oops::precondition(is_valid(), "save_metadata_and_update_lineage", "is_valid()");
  if (change_in_progress) {
    save_metadata_and_update_lineage_in(paths, *change_in_progress);
    return;
  }
  Edit edit(*this);
  edit.run([this] { save_metadata_and_update_lineage_in(paths, *change_in_progress); });
}

// Sets the versions, saves the metadata and then enters the new identity in the lineage. Both
// files go into the same change, so that one is not put in place without the other.
void Book::save_metadata_and_update_lineage_in(Book_paths const& target, File_commit& files)
{
  oops::precondition(is_valid(), "save_metadata_and_update_lineage", "is_valid()");
  // Set before anything is written, so it stays set if a write below throws.
  book_changed = true;
  logging::Log_debug() << "saving metadata";
  metadata.set_file_layout_version(current_file_version);
  metadata.set_ravnbok_version(get_user_files().get_short_version_string());
  // Read once and used for both files, so the metadata and the lineage entry carry the same time.
  auto const now = Simple_date_time::now();
  // The saved metadata comes back with the identity given to this save and must replace the
  // member, as the lineage below reads the identity from it.
  metadata = save_fingerprint_protected_metadata(metadata, target.metadata(), now, &files);
  logging::Log_debug() << "book '" << book_name << "' metadata saved";
  metadata.debug_log();
  lineage = update_fingerprint_protected_lineage(lineage, now, metadata.get_current_uuid(), target.lineage(), &files);
}

// Writes the lineage alone, with a time and identity from the caller. Outside a change the file is
// put in place at once.
void Book::update_lineage(Simple_date_time update_time, std::u8string const& current_uuid)
{
  oops::precondition(is_valid(), "update_lineage", "is_valid()");
  lineage =
      update_fingerprint_protected_lineage(lineage, update_time, current_uuid, paths.lineage(), change_in_progress);
}

// A read-only book is refused before the Change is made. The comment is added through the change's
// journal, and nothing is committed if add_comment throws, as the commit is the last step.
void Book::add_journal_comment(std::u8string const& text, Transaction_or_invoice_number number)
{
  oops::precondition(is_valid(), "add_journal_comment", "is_valid()");
  check_not_read_only();
  Change change(*this);
  change.journal().add_comment(*this, text, number);
  change.commit();
}

}  // namespace quorix
