// How a Book takes postings: the daybook and invoices checked and posted,
// voucher files moved into the posted store, post-close lines, and the
// operations on the daybook's voucher files.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/file_rollback.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/valid_filename.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

bool has_numbered_files(Daybook_vouchers const& vouchers)
{
  auto const& records = vouchers.get_list();
  return std::any_of(records.begin(), records.end(),
                     [](auto const& record) { return record.transaction_number.is_valid(); });
}

}  // namespace

// The parts a change touches are copied on first use. commit() writes each
// copied part and then the stamp, with every old file kept until the last
// write is done; only then does the book take the copies, by moves that
// cannot fail. A Change given up without commit() puts the old files back.
class Book::Change {
public:
  explicit Change(Book& book) : book_(book), metadata_(book.metadata) {}

  Journal& journal() { return copied(journal_, book_.journal); }
  std::vector<Journaled_daybook_entry>& posted() { return copied(posted_, book_.journaled_daybook_entries); }
  std::vector<Daybook_entry>& daybook() { return copied(daybook_, book_.daybook); }
  std::vector<Daybook_entry>& post_close() { return copied(post_close_, book_.post_close_daybook_entries); }
  std::map<Invoice_number, Invoice>& invoices() { return copied(invoices_, book_.invoices); }
  Vouchers& vouchers() { return copied(vouchers_, book_.vouchers); }
  // A daybook voucher store, the book's own or another one.
  Daybook_vouchers& daybook_vouchers(Daybook_vouchers& store)
  {
    oops::precondition(store_ == nullptr || store_ == &store, "daybook_vouchers", "one store per change");
    store_ = &store;
    return copied(store_copy_, store);
  }
  void set_next_invoice_number(Invoice_number number)
  {
    next_invoice_number_ = number;
    metadata_.set_next_invoice_number(number);
  }
  File_rollback& rollback() { return rollback_; }

  void commit(bool stamp = true)
  {
    auto const& paths = book_.paths;
    auto const write = [this](fs::path const& path, auto const& value) {
      rollback_.keep_guarded(path);
      book_.save(value);
    };
    if (invoices_) write(paths.invoices(), *invoices_);
    if (journal_) write(paths.journal(), *journal_);
    if (posted_) write(paths.journaled_daybook_entries(), *posted_);
    if (daybook_) write(paths.daybook(), *daybook_);
    if (post_close_) {
      rollback_.keep_guarded(paths.post_close_daybook_entries());
      book_.save(*post_close_, paths.post_close_daybook_entries());
    }
    if (vouchers_) vouchers_->save(rollback_);
    if (store_copy_) store_copy_->save(rollback_);
    std::optional<Lineage> lineage;
    if (stamp) {
      metadata_.set_file_layout_version(current_file_version);
      metadata_.set_ravnbok_version(book_.get_user_files().get_short_version_string());
      auto const now = Simple_date_time::now();
      rollback_.keep_guarded(paths.metadata());
      metadata_ = save_fingerprint_protected_metadata(std::move(metadata_), paths.metadata(), now);
      rollback_.keep_guarded(paths.lineage());
      lineage = update_fingerprint_protected_lineage(book_.lineage, now, metadata_.get_current_uuid(), paths.lineage());
    }
    rollback_.commit();

    take(journal_, book_.journal);
    take(posted_, book_.journaled_daybook_entries);
    take(daybook_, book_.daybook);
    take(post_close_, book_.post_close_daybook_entries);
    take(invoices_, book_.invoices);
    take(vouchers_, book_.vouchers);
    if (store_copy_) *store_ = std::move(*store_copy_);
    if (next_invoice_number_) book_.debtor_accounting_info.next_invoice_number = *next_invoice_number_;
    if (lineage) {
      book_.metadata = std::move(metadata_);
      book_.lineage = std::move(*lineage);
      book_.book_changed = true;
      logging::Log_debug() << "book '" << book_.book_name << "' metadata saved";
      book_.metadata.debug_log();
    }
  }

private:
  template <typename T>
  static T& copied(std::optional<T>& copy, T const& original)
  {
    if (!copy) copy = original;
    return *copy;
  }

  template <typename T>
  static void take(std::optional<T>& copy, T& original)
  {
    if (copy) original = std::move(*copy);
  }

  Book& book_;
  File_rollback rollback_;
  Metadata metadata_;
  std::optional<Invoice_number> next_invoice_number_;
  std::optional<Journal> journal_;
  std::optional<std::vector<Journaled_daybook_entry>> posted_;
  std::optional<std::vector<Daybook_entry>> daybook_;
  std::optional<std::vector<Daybook_entry>> post_close_;
  std::optional<std::map<Invoice_number, Invoice>> invoices_;
  std::optional<Vouchers> vouchers_;
  Daybook_vouchers* store_ = nullptr;
  std::optional<Daybook_vouchers> store_copy_;
};

std::vector<Accounting_entry> Book::check(std::vector<Daybook_entry> const& lines, std::ostream* warnings) const
{
  return check(lines, daybook_vouchers, Invoice_number(), warnings);
}

std::vector<Accounting_entry> Book::check(std::vector<Daybook_entry> const& lines, Invoice_number new_invoice,
                                          std::ostream* warnings) const
{
  return check(lines, daybook_vouchers, new_invoice, warnings);
}

std::vector<Accounting_entry> Book::check(std::vector<Daybook_entry> const& lines, Daybook_vouchers const& vouchers,
                                          Invoice_number new_invoice, std::ostream* warnings) const
{
  oops::precondition(is_valid() && general_settings != nullptr, "check", "is_valid()");
  check_daybook_vouchers_filenames(vouchers.get_list());
  return journal.check(*this, lines, vouchers, invoices, new_invoice, vat_codes, date_from, date_to,
                       *general_settings, *temporary_settings, warnings);
}

void Book::check_daybook_vouchers_filenames(std::set<Daybook_voucher_record> const& records) const
{
  for (auto const& record : records) {
    if (!record.transaction_number.is_valid()) continue;
    auto const name = record.original_filename.filename().u8string();
    if (name.empty()) throw std::runtime_error("Filnavn for en af bilagsfilerne mangler");
    if (!is_valid_filename(name))
      throw std::runtime_error(composer() << "Bilagsfilen \"" << name << "\"\n"
                                          << "har et uanvendeligt navn.\n"
                                          << "Som specialtegn, brug venligst kun mellemrum samt "
                                             "!#$%&'()+,-.;=@[]_`{}");
    if (Vouchers::filename_too_long(record.original_filename))
      throw std::runtime_error(composer() << "Bilagsfilen \"" << name << "\"\n"
                                          << "har et navn, der er lidt vel langt - brug venligst et kortere navn");
  }
}

void Book::commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries, bool& daybook_committed,
                                       std::set<Daybook_voucher_record>& committed_vouchers)
{
  commit_daybook_and_vouchers(entries, daybook_vouchers, daybook_committed, committed_vouchers);
}

void Book::commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries, Daybook_vouchers& vouchers,
                                       bool& daybook_committed, std::set<Daybook_voucher_record>& committed_vouchers)
{
  daybook_committed = false;
  committed_vouchers.clear();
  oops::precondition(is_valid() && general_settings != nullptr, "commit_daybook_and_vouchers", "is_valid()");
  check_not_read_only();

  Change change(*this);
  try {
    check_daybook_vouchers_filenames(vouchers.get_list());
    change.journal().add(*this, entries, vouchers, change.posted(), invoices, Invoice_number(), vat_codes, date_from,
                         date_to, *general_settings, *temporary_settings);
  } catch (std::exception const&) {
    // Nothing is written yet. The typed lines are kept for the user to mend,
    // and the refusal is what the user must see.
    try {
      update_daybook(entries);
    } catch (std::exception const& e) {
      logging::Log_error() << "the refused daybook could not be stored: " << e.what();
    }
    throw;
  }

  std::set<Daybook_voucher_record> moved;
  if (has_numbered_files(vouchers))
    change.vouchers().commit(*this, change.journal(), change.daybook_vouchers(vouchers), moved, change.rollback());
  change.daybook().clear();
  change.commit();
  committed_vouchers = std::move(moved);
  daybook_committed = true;
}

void Book::commit_invoice(Invoice const& invoice, std::vector<Daybook_entry> const& entries,
                          Daybook_vouchers& vouchers, bool issued, bool& invoice_committed)
{
  invoice_committed = false;
  oops::precondition(is_valid() && general_settings != nullptr, "commit_invoice", "is_valid()");
  oops::precondition(debtor_accounting_is_used(), "commit_invoice", "debtor_accounting_is_used()");
  oops::precondition(customers.uuid_exists(invoice.customer_uuid), "commit_invoice",
                     "customers.uuid_exists(invoice.customer_uuid)");
  check_not_read_only();
  check_daybook_vouchers_filenames(vouchers.get_list());

  {
    Change change(*this);
    auto const customer = customers.from_uuid(invoice.customer_uuid);
    Transaction_or_invoice_number const number(invoice.invoice_number);
    auto& journal_copy = change.journal();
    journal_copy.add(*this, entries, vouchers, change.posted(), invoices, invoice.invoice_number, vat_codes,
                     date_from, date_to, *general_settings, *temporary_settings);
    journal_copy.add_comment(*this,
                             (issued ? u8"udstedt til " : u8"registreret for ") + customer.name + u8", (" +
                                 string_to_u8string(customer.internal_uuid) + u8")",
                             number);
    add_invoice(change.invoices(), invoice);
    change.set_next_invoice_number(debtor_accounting_info.next_invoice_number.next());
    change.commit();
  }
  invoice_committed = true;

  std::set<Daybook_voucher_record> dropped;
  commit_vouchers(vouchers, dropped);
}

void Book::commit_vouchers(Daybook_vouchers& vouchers, std::set<Daybook_voucher_record>& committed)
{
  committed.clear();
  if (!has_numbered_files(vouchers)) return;
  Change change(*this);
  std::set<Daybook_voucher_record> moved;
  change.vouchers().commit(*this, change.journal(), change.daybook_vouchers(vouchers), moved, change.rollback());
  change.commit();
  committed = std::move(moved);
}

void Book::update_daybook(std::vector<Daybook_entry> const& entries)
{
  oops::precondition(is_valid(), "update_daybook", "is_valid()");
  check_not_read_only();
  if (entries == daybook) {
    logging::Log_debug() << "update_daybook skipped updating: no change";
    return;
  }
  Change change(*this);
  change.daybook() = entries;
  change.commit();
}

void Book::append_post_close_daybook_entries(std::vector<Daybook_entry> const& entries)
{
  oops::precondition(is_valid(), "append_post_close_daybook_entries", "is_valid()");
  Change change(*this);
  auto& lines = change.post_close();
  lines.insert(lines.end(), entries.begin(), entries.end());
  change.commit();
}

void Book::transfer_post_close_daybook_entries(fs::path const& target)
{
  oops::precondition(is_valid(), "transfer_post_close_daybook_entries", "is_valid()");
  if (post_close_daybook_entries.empty()) return;
  Change change(*this);
  change.rollback().keep_guarded(target);
  save(post_close_daybook_entries, target);
  change.post_close().clear();
  // A write-protected book is emptied all the same, but keeps its identity.
  change.commit(!read_only);
}

void Book::import_daybook_entries(fs::path const& source)
{
  oops::precondition(is_valid(), "import_daybook_entries", "is_valid()");
  check_not_read_only();
  auto const lines = read_daybook(source, current_file_version);
  Change change(*this);
  auto& typed = change.daybook();
  typed.insert(typed.end(), lines.begin(), lines.end());
  change.commit();
}

Daybook_vouchers::add_result Book::add_daybook_voucher(Transaction_or_invoice_number number, fs::path const& file)
{
  oops::precondition(is_valid(), "add_daybook_voucher", "is_valid()");
  check_not_read_only();
  auto const result = daybook_vouchers.add(number, file);
  save_metadata_and_update_lineage();
  return result;
}

void Book::remove_daybook_voucher(Daybook_voucher_record const& record)
{
  oops::precondition(is_valid(), "remove_daybook_voucher", "is_valid()");
  check_not_read_only();
  daybook_vouchers.remove(record);
  save_metadata_and_update_lineage();
}

Daybook_voucher_record Book::change_daybook_voucher_transaction_number(Daybook_voucher_record const& record,
                                                                       Transaction_or_invoice_number number)
{
  oops::precondition(is_valid(), "change_daybook_voucher_transaction_number", "is_valid()");
  check_not_read_only();
  save_metadata_and_update_lineage();
  return daybook_vouchers.change_transaction_number(record, number);
}

Daybook_voucher_record Book::change_daybook_voucher_original_filename(Daybook_voucher_record const& record,
                                                                      fs::path new_name)
{
  oops::precondition(is_valid(), "change_daybook_voucher_original_filename", "is_valid()");
  check_not_read_only();
  save_metadata_and_update_lineage();
  return daybook_vouchers.change_original_filename(record, new_name);
}

void Book::export_daybook_vouchers(fs::path const& folder) const
{
  oops::precondition(is_valid(), "export_daybook_vouchers", "is_valid()");
  daybook_vouchers.copy_all_noclobber(folder);
}

void Book::rename_voucher(Voucher_record const& record, std::u8string new_name)
{
  // The journal comment that records a rename is a change like any other.
  check_not_read_only();
  Change change(*this);
  if (!change.vouchers().rename_voucher(*this, change.journal(), record, std::move(new_name), change.rollback()))
    return;
  change.commit();
}

}  // namespace quorix
