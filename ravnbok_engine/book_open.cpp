// How a Book comes into being: created in a new folder, opened from its
// folder (upgrading an older one), or restored from a copy of a folder.

#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/book_edit.hpp"
#include "ravnbok_engine/internal/copy_folder.hpp"
#include "ravnbok_engine/internal/make_folder.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// A file is read whole by its reader through the guarded stream; whatever
// goes wrong is reported with the file's role and path. Read in one pass,
// a file that fails its check is told as such even when its reader stopped
// at a bad row first.
template <typename Read>
void read_book_file(fs::path const& path, std::string_view failure, std::string_view done, Read&& read,
                    fingerprint_protected_ifile::Check check = fingerprint_protected_ifile::Check::first)
{
  try {
    // Opening is inside the outer try, so a file that cannot be opened is reported with its role
    // and path just like one that cannot be read.
    fingerprint_protected_ifile in(path, std::ios::binary, false, check);
    try {
      read(in);
    } catch (...) {
      // If the check fails, its exception replaces the reader's, since a damaged file explains a
      // bad row better than the row does. If the check passes, the reader's own exception goes on.
      in.verify();
      throw;
    }
    // A reader that was content is no proof that the file is whole, so the check is made after a
    // successful read as well.
    in.verify();
  } catch (std::exception const& e) {
    throw std::runtime_error(composer() << failure << quoted_path(path) << ":\n" << e.what());
  }
  logging::Log_debug() << done;
}

// A restore that the program's close stopped has not failed.
void log_restore_failure(std::exception const& e, std::atomic<bool> const* cancel)
{
  if (stopped_by_the_close(e, cancel))
    logging::Log_info() << "Book(): restore stopped by the close";
  else
    logging::Log_error() << "Book() exception: " << e.what();
}

}  // namespace

// Creates a book from given contents, for instance those carried over to a next period. The
// members are filled first, then the folder is made and everything is saved to it. With an
// Indexing other than now the owner is not committed here, which leaves the index row to the
// caller; set_closed with a successor writes such a row.
Book::Book(Ravnbok_user_files& user_files, General_settings const& general_settings,
           Temporary_settings const& temporary_settings, std::u8string const& name, Simple_date date_from,
           Simple_date date_to, Layout const& layout, Vat_codes const& vat_codes,
           std::vector<Daybook_entry> const& daybook, Customers const& customers, std::vector<Product> const& products,
           std::map<Invoice_number, Invoice> const& invoices, Debtor_accounting_info debtor_accounting_info,
           Company_information const& company_information, Indexing indexing)
    : user_files(&user_files),
      general_settings(&general_settings),
      temporary_settings(&temporary_settings),
      book_name(internal::stored_text(name)),
      date_from(date_from),
      date_to(date_to),
      debtor_accounting_info(debtor_accounting_info),
      layout(layout),
      vat_codes(vat_codes),
      daybook(daybook),
      customers(customers),
      products(products),
      invoices(invoices),
      company_information(company_information)
{
  try {
    logging::Log_debug() << "Book: new book \"" << book_name << "\", date_from " << date_from.iso() << ", date_to "
                         << date_to.iso();
    // Name and dates are checked before new_book_folder, so a refused book does not get a folder.
    if (book_name.empty()) throw std::runtime_error("Regnskabets navn er tomt");
    if (date_from.empty() || date_to.empty())
      throw std::runtime_error("Regnskabets start- eller slutdato er ugyldig");

    owner = user_files.new_book_folder(book_name);
    book_folder = owner.get_book_folder();
    paths = Book_paths(book_folder);

    metadata = Metadata(book_name, Simple_date_time::now(), date_from, date_to, current_file_version,
                        user_files.get_version_information_string(), false, false, debtor_accounting_info.used,
                        debtor_accounting_info.next_invoice_number);
    // The lineage starts from the metadata just made, because read() refuses a book where the
    // birth ids of the two differ.
    lineage = Lineage(metadata);
    daybook_vouchers = Daybook_vouchers(paths.daybook_vouchers(), paths.daybook_vouchers_folder(), 0);
    vouchers = Vouchers(paths.vouchers(), paths.vouchers_folder(), 0);
    journal.add_comment(*this, u8"Regnskab oprettet", Transaction_or_invoice_number());
    // The comment about the creation comes before save_all so that it is saved with the rest, and
    // the save comes before the owner's commit so that the index never names a half-written
    // folder.
    save_all();
    // Until its index row is written the folder is nobody's book.
    if (indexing == Indexing::now) owner.commit();
  } catch (std::exception const& e) {
    logging::Log_error() << "Book() exception: " << e.what();
    throw;
  }
}

// Opens a book by its name in the index. An older book is upgraded at once unless it is
// write-protected; such a book keeps its old files until set_read_only lifts the protection.
Book::Book(Ravnbok_user_files& user_files, General_settings const& general_settings,
           Temporary_settings const& temporary_settings, std::u8string const& name)
    : user_files(&user_files), general_settings(&general_settings), temporary_settings(&temporary_settings)
{
  logging::Log_trace() << "Book: open existing book \"" << name << '"';
  try {
    owner = user_files.get_book(internal::stored_text(name));
    book_folder = owner.get_book_folder();
    paths = Book_paths(book_folder);
    logging::Log_debug() << "Book: existing book in folder " << book_folder.native();
    read();
    // read() has set book_name from the folder's own metadata, so this compares the index's name
    // with the book's. rename changes both in one commit to keep them equal.
    if (book_name != name)
      throw std::runtime_error(composer() << "Intern fejl ved åbning af eksisterende regnskab \"" << name << "\"\n"
                                          << "I regnskabets stamdata er navnet \"" << book_name << "\"\n"
                                          << "Prøv at genskabe regnskabet fra seneste back-up");
    if (metadata.get_file_layout_version() != current_file_version && !read_only) upgrade_folder();
  } catch (std::exception const& e) {
    logging::Log_error() << "Book read existing \"" << name << "\" exception: " << e.what();
    throw;
  }
}

// Opens a book whose folder the caller already owns, so there is no lookup in the index. The name
// is used for the log and is not compared with the metadata.
Book::Book(Book_owner owner_of_folder, Ravnbok_user_files& user_files, General_settings const& general_settings,
           Temporary_settings const& temporary_settings)
    : user_files(&user_files),
      general_settings(&general_settings),
      temporary_settings(&temporary_settings),
      owner(std::move(owner_of_folder))
{
  // Taken from the member, since the parameter has been moved from.
  auto const name = owner.get_book_name();
  logging::Log_trace() << "Book: open owned book \"" << name << '"';
  try {
    book_folder = owner.get_book_folder();
    paths = Book_paths(book_folder);
    logging::Log_debug() << "Book: existing book in folder " << book_folder.native();
    read();
    if (metadata.get_file_layout_version() != current_file_version && !read_only) upgrade_folder();
  } catch (std::exception const& e) {
    logging::Log_error() << "Book open owned book \"" << name << "\" exception: " << e.what();
    throw;
  }
}

// Restores a backup folder as a new book. The book's name comes from the backup's own metadata,
// which must be read first because the new folder is made from the name.
Book::Book(Ravnbok_user_files& user_files, General_settings const& general_settings,
           Temporary_settings const& temporary_settings, fs::path const& folder, std::atomic<bool> const* cancel)
    : user_files(&user_files), general_settings(&general_settings), temporary_settings(&temporary_settings)
{
  try {
    logging::Log_trace() << "Book: restore from folder " << quoted_path(folder);
    auto const name = get_fingerprint_protected_metadata(Book_paths(folder).metadata()).get_book_name();
    if (name.empty()) throw std::runtime_error("Regnskabets navn er tomt");
    owner = user_files.new_book_folder(name);
    restore_from(folder, cancel);
  } catch (std::exception const& e) {
    log_restore_failure(e, cancel);
    throw;
  }
}

// Restores into a folder the caller already owns, so the name in the backup is not consulted here.
// The rest is shared with the other restore through restore_from.
Book::Book(Book_owner owner_of_folder, Ravnbok_user_files& user_files, General_settings const& general_settings,
           Temporary_settings const& temporary_settings, fs::path const& folder, std::atomic<bool> const* cancel)
    : user_files(&user_files),
      general_settings(&general_settings),
      temporary_settings(&temporary_settings),
      owner(std::move(owner_of_folder))
{
  try {
    logging::Log_trace() << "Book: restore from folder " << quoted_path(folder) << " into "
                         << quoted_path(owner.get_book_folder());
    restore_from(folder, cancel);
  } catch (std::exception const& e) {
    log_restore_failure(e, cancel);
    throw;
  }
}

// Copies the backup into the owner's folder, reads the book from the copy, notes the restore in
// the journal and last commits the owner. The owner must be set before the call.
void Book::restore_from(fs::path const& folder, std::atomic<bool> const* cancel)
{
  book_folder = owner.get_book_folder();
  paths = Book_paths(book_folder);
  // A copy takes long on a slow disk, a second or more a file: a restore
  // asked to stop does so at its next file, and leaves nothing.
  internal::copy_folder(folder, book_folder, {}, cancel);
  // The copy is read, not the source, so damage that arose while copying is found as well, and
  // before the owner is committed.
  read();
  // Asked once more after the slow read, as a restore stopped here has not yet written anything of
  // its own or an index row.
  check_cancel(cancel);
  // A write-protected backup is restored as it stands: it gets no journal comment and is not
  // upgraded.
  if (!read_only) {
    // Nothing is handed to keep, for the Book is still being constructed: an exception leaves the
    // constructor, and no object remains whose members could be wrong.
    Edit edit(*this);
    edit.run([this] {
      journal.add_comment(*this, u8"Indlæst fra sikkerhedskopi", Transaction_or_invoice_number());
      if (metadata.get_file_layout_version() != current_file_version) {
        // An older backup is written in full so that all its files are of the present version.
        // With the version unchanged, the journal and the metadata are the files that the new
        // comment concerns.
        save_all();
      } else {
        save(journal);
        save_metadata_and_update_lineage();
      }
    });
  }
  // Until its index row is written the folder is nobody's book.
  owner.commit();
}

void Book::upgrade_folder()
{
  // Written files of the new version beside old ones of the old version
  // would be read wrongly (the signs of old journals, above all), so the new
  // version is written whole into a copy that then takes the folder's place
  // as one change, recorded beside the folder under the book's lock.
  File_commit swap(File_commit::record_beside(book_folder));
  auto const staging = File_commit::staging_name(book_folder);
  internal::make_folder_or_throw(staging);
  // The exchange is registered while the staging folder is still empty; it is carried out by
  // swap.commit() below, after the folder has been filled.
  swap.replace(book_folder, staging);
  // What is written anew is not copied first; the voucher lists are, for
  // the stores below read them in the old version.
  internal::copy_folder(book_folder, staging, names_written_from_members());
  // The version the folder has now, not the one being written: the voucher stores below need it to
  // read the copied lists.
  int const version = metadata.get_file_layout_version();
  logging::Log_info() << "upgrading book \"" << book_name << "\" from file version " << version;
  Book_paths const target(staging);
  File_commit files(File_commit::record_beside(target.metadata()));
  // These stores are temporary and point into the staging folder, so the book's own voucher
  // members keep pointing at the paths of the real folder.
  save_all_in(target, Daybook_vouchers(target.daybook_vouchers(), target.daybook_vouchers_folder(), version),
              Vouchers(target.vouchers(), target.vouchers_folder(), version), files);
  // The files inside the staging folder are committed before the swap, so what takes the folder's
  // place is complete. Should anything fail up to here, swap.commit() is not reached and the old
  // folder stays in use.
  files.commit();
  try {
    swap.commit();
  } catch (std::exception const& e) {
    // The message names the folder already, so for a File_error its bare reason is used; other
    // exceptions have nothing but what().
    auto const* failure = dynamic_cast<File_error const*>(&e);
    std::string const message = composer() << "Regnskabsfolderen " << quoted_path(book_folder)
                                           << " kunne ikke erstattes af den opgraderede udgave: "
                                           << (failure ? failure->reason() : std::string(e.what()));
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
  // What was read of the growing files is not what the folder now holds.
  forget_files_on_disk();
}

// Fills the members from the folder. The order matters: the metadata gives the version that
// decides how the later files are read, and the journal needs the layout and the dates. The checks
// across files come last, when all of them are in memory. Any failure throws, so a constructor
// that calls this gives no half-read book.
void Book::read()
{
  logging::Log_debug() << "Reading book data from folder " << book_folder.native();

  metadata = owner.get_metadata();
  metadata.debug_log();

  int const version = metadata.get_file_layout_version();
  // Refused before the other files are opened, as their format may be unknown to this program. An
  // older version goes on and is passed to the readers that need it.
  if (version > current_file_version)
    throw std::runtime_error(composer() << "Regnskabet er oprettet med en nyere version ("
                                        << metadata.get_ravnbok_version() << ") af Ravnbok end denne\n"
                                        << "og kan ikke indlæses med denne version af Ravnbok\n");

  book_name = metadata.get_book_name();
  // Turns a malformed date into an empty one, so that a missing and an unreadable date end in the
  // same message below instead of a bare parsing error.
  auto const date_or_empty = [](auto get) {
    try {
      return get();
    } catch (Simple_date::bad_date const&) {
      return Simple_date();
    }
  };
  date_from = date_or_empty([this] { return metadata.get_date_from(); });
  date_to = date_or_empty([this] { return metadata.get_date_to(); });
  if (date_from.empty() || date_to.empty()) throw std::runtime_error("Regnskabets start- eller slutdato er ugyldig");

  closed = metadata.get_closed_flag();
  read_only = metadata.get_read_only_flag();
  debtor_accounting_info.used = metadata.get_debtor_accounting_usage();
  debtor_accounting_info.next_invoice_number = metadata.get_next_invoice_number();
  if (debtor_accounting_info.used && !debtor_accounting_info.next_invoice_number.is_valid())
    throw std::runtime_error("Værdi for næste fakturanummer er ugyldig");

  // A folder without a lineage file gets a lineage made from its metadata. The comparison below
  // then concerns folders where the two were stored apart and may have come from different books.
  lineage = fs::exists(paths.lineage()) ? get_fingerprint_protected_lineage(paths.lineage()) : Lineage(metadata);
  if (lineage.birth_uuid() != metadata.get_birth_uuid())
    throw std::runtime_error("Konsistensfejl i regnskabet: metadata og slægtslinje stemmer ikke overens");

  // The summary is costly enough to be put together only when the debug level will show it.
  if (logging::log_level(logging::severity_level::debug)) {
    composer summary;
    summary << "book name: \"" << book_name << "\"; from " << date_from.iso() << ", to " << date_to.iso()
            << ", layout version: " << version << ", last update: " << get_last_update_time().iso()
            << ", last backup: " << get_last_backup_time().iso();
    if (closed) summary << ", closed";
    if (read_only) summary << ", read only";
    if (debtor_accounting_info.used) summary << ", debtor accounting used";
    summary << ", next invoice number " << debtor_accounting_info.next_invoice_number.to_string();
    logging::Log_debug() << summary.to_string();
  }

  read_book_file(paths.layout(), "Fejl ved læsning af fil med kontoplan, ", "Layout read", [&](std::istream& in) {
    layout = Layout(in);
    // Set from the metadata above. The debtor account is looked up inside the reader so that its
    // absence is reported with the path of the chart's file.
    if (!debtor_accounting_info.used) return;
    auto const debtor_account = layout.get_account_description(std::u8string(debtor_shortcut_key));
    if (!debtor_account.is_valid())
      throw std::runtime_error(composer() << "Konsistenscheck fejlede: debitorkonto med genvej "
                                          << std::u8string(debtor_shortcut_key) << " ikke fundet");
    debtor_accounting_info.debtor_account = debtor_account.get_account_number();
  });
  // What the growing files hold as written lets a change that only appends
  // to them write only the new rows, in place.
  forget_files_on_disk();
  // Newer versions were refused above, so this holds for the current version alone. For an older
  // book these three registers are not read and stay as they were constructed.
  if (version >= current_file_version) {
    read_book_file(paths.customers(), "Fejl ved læsning af fil med kunderegister, ", "Customers read",
                   [&](std::istream& in) { customers = read_customers(in, version); });
    read_book_file(paths.products(), "Fejl ved læsning af fil med vareregister, ", "Products read",
                   [&](std::istream& in) { products = read_products(in, version); });
    read_book_file(paths.invoices(), "Fejl ved læsning af fil med fakturaer, ", "Invoices read",
                   [&](fingerprint_protected_ifile& in) {
                     bool as_written = false;
                     invoices = read_invoices(in, version, &as_written);
                     // Without this test an empty register would reach rbegin() below, which has
                     // no element to point at.
                     if (as_written && !invoices.empty()) {
                       invoices_on_disk = Grown_file{invoices.size(), in.known()};
                       // The map is sorted by invoice number, so its last element is the highest
                       // number on disk, not necessarily the invoice added last.
                       last_invoice_on_disk = invoices.rbegin()->first;
                     }
                   });
  }
  read_book_file(paths.journal(), "Fejl ved læsning af fil med posteringer, ", "Journal read",
                 [&](fingerprint_protected_ifile& in) {
                   bool as_written = false;
                   // Read into a local object, since the file is checked in the same pass as it is
                   // read: the member takes the rows over after verify has accepted them.
                   Journal read(in, layout, date_from, date_to, version, &as_written);
                   in.verify();
                   journal = std::move(read);
                   // The record of what is on disk is set just when the reader reports the rows as
                   // written. Otherwise it stays forgotten, as it was made above, and a later save
                   // cannot count on appending to the file.
                   if (as_written) journal_on_disk = Grown_file{journal.size(), in.known()};
                 },
                 fingerprint_protected_ifile::Check::in_one_pass);
  read_book_file(
      paths.journaled_daybook_entries(), "Fejl ved læsning af fil med bogførte kassekladdeposter, ",
      "Journaled daybook entries read",
      [&](fingerprint_protected_ifile& in) {
        bool as_written = false;
        // The same order as for the journal: read into a local object, verify, and then take over.
        auto read = read_journaled_daybook_entries(in, &as_written);
        in.verify();
        journaled_daybook_entries = std::move(read);
        if (as_written) posted_on_disk = Grown_file{journaled_daybook_entries.size(), in.known()};
      },
      fingerprint_protected_ifile::Check::in_one_pass);
  read_book_file(paths.vat_codes(), "Fejl ved læsning af fil med momskoder, ", "Vat codes read",
                 [&](std::istream& in) { vat_codes = Vat_codes(in); });
  // This file may be missing, and the company information then stays empty. If it exists, an error
  // in it stops the opening as for the other files.
  if (fs::exists(paths.company_information()))
    read_book_file(paths.company_information(), "Fejl ved læsning af fil med firmadata, ",
                   "company information read", [&](std::istream& in) { in >> company_information; });
  else
    logging::Log_debug() << "company information not found";
  read_book_file(paths.daybook(), "Fejl ved læsning af fil med kassekladde, ", "Daybook read",
                 [&](std::istream& in) { daybook = read_daybook(in, version); });
  // Also optional: without the file there are no post-close entries. They have the format of the
  // daybook and use the same reader.
  if (fs::exists(paths.post_close_daybook_entries()))
    read_book_file(paths.post_close_daybook_entries(), "Fejl ved læsning af fil med efterposteringer, ",
                   "post close daybook entries read",
                   [&](std::istream& in) { post_close_daybook_entries = read_daybook(in, version); });
  else
    logging::Log_debug() << "post close daybook entries not found";

  daybook_vouchers = Daybook_vouchers(paths.daybook_vouchers(), paths.daybook_vouchers_folder(), version);
  vouchers = Vouchers(paths.vouchers(), paths.vouchers_folder(), version);

  // In double-entry bookkeeping the balances of all accounts add up to zero: 500, -300 and -200
  // pass, while 500 and -300 leave 200 and the book is refused. Sum accounts are left out because
  // they would count the same money again.
  Money total = Money::nullvalue();
  for (auto const& [number, account] : layout.cget_account_descriptions())
    if (account.is_proper_account()) total += journal.get_balance(*this, number);
  if (!total.is_null()) throw std::runtime_error("Konsistenscheck fejlede - regnskabet balancerer ikke!");

  if (debtor_accounting_info.used) {
    if (!debtor_accounting_info.debtor_account.is_valid())
      throw std::runtime_error("Konsistenscheck fejlede - ugyldig debitorsamlekonto!");
    // The number was stored while the layout was being read. It is compared with a fresh lookup by
    // the shortcut, so that the number used for debtor postings and the account in the chart
    // cannot be two different ones.
    if (debtor_accounting_info.debtor_account !=
        layout.get_account_description(std::u8string(debtor_shortcut_key)).get_account_number())
      throw std::runtime_error("Konsistenscheck fejlede: inkonsistent konfigurering af debitorsamlekonto");
  }
}

}  // namespace quorix
