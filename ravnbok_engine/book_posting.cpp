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
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/internal/book_change.hpp"
#include "ravnbok_engine/internal/book_edit.hpp"
#include "ravnbok_engine/valid_filename.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// Tells the posting methods whether the voucher stores must take part in the change. An empty
// list, or one with only unnumbered files, gives false, and the stores are then left out.
bool has_numbered_files(Daybook_vouchers const& vouchers)
{
  auto const& records = vouchers.get_list();
  return std::any_of(records.begin(), records.end(),
                     [](auto const& record) { return record.transaction_number.is_valid(); });
}

}  // namespace

std::vector<Accounting_entry> Book::check(std::vector<Daybook_entry> const& lines, std::ostream* warnings) const
{
  // The default Invoice_number stands for "no new invoice", as it does in post_daybook.
  return check(lines, daybook_vouchers, Invoice_number(), warnings);
}

std::vector<Accounting_entry> Book::check(std::vector<Daybook_entry> const& lines, Invoice_number new_invoice,
                                          std::ostream* warnings) const
{
  return check(lines, daybook_vouchers, new_invoice, warnings);
}

// The other overloads end here. File names are tested before the journal looks at the lines, the
// same order as in post_daybook, so a bad name is reported ahead of any fault in the lines.
std::vector<Accounting_entry> Book::check(std::vector<Daybook_entry> const& lines, Daybook_vouchers const& vouchers,
                                          Invoice_number new_invoice, std::ostream* warnings) const
{
  oops::precondition(is_valid() && general_settings != nullptr, "check", "is_valid()");
  check_daybook_vouchers_filenames(vouchers.get_list());
  return journal.check(*this, lines, vouchers, invoices, new_invoice, vat_codes, date_from, date_to,
                       *general_settings, *temporary_settings, warnings);
}

// Throws at the first unusable name, in the order of the set. Files without a valid number are
// passed over, just as has_numbered_files ignores them.
void Book::check_daybook_vouchers_filenames(std::set<Daybook_voucher_record> const& records) const
{
  for (auto const& record : records) {
    if (!record.transaction_number.is_valid()) continue;
    // Only the last path element is judged: "scan/kvittering.pdf" is tested as "kvittering.pdf",
    // and a path that ends in a slash has an empty name and is refused.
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
  // Without a store of the caller's, the book's own daybook vouchers are posted.
  commit_daybook_and_vouchers(entries, daybook_vouchers, daybook_committed, committed_vouchers);
}

void Book::commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries,
                                       std::vector<Daybook_entry> const& post_close_entries, bool& daybook_committed,
                                       std::set<Daybook_voucher_record>& committed_vouchers)
{
  post_daybook(entries, post_close_entries, daybook_vouchers, daybook_committed, committed_vouchers);
}

void Book::commit_daybook_and_vouchers(std::vector<Daybook_entry> const& entries, Daybook_vouchers& vouchers,
                                       bool& daybook_committed, std::set<Daybook_voucher_record>& committed_vouchers)
{
  post_daybook(entries, {}, vouchers, daybook_committed, committed_vouchers);
}

// Posts in one change: journal lines, numbered voucher files, the emptied daybook and any
// post-close lines. The book's daybook is cleared whole, whichever entries were handed in, so a
// caller that posts only some lines must keep the rest itself.
void Book::post_daybook(std::vector<Daybook_entry> const& entries, std::vector<Daybook_entry> const& post_close_entries,
                        Daybook_vouchers& vouchers, bool& daybook_committed,
                        std::set<Daybook_voucher_record>& committed_vouchers)
{
  // Both results are reset before anything can throw, so after an exception the caller reads false
  // and an empty set, not values from an earlier call.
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
    change.give_up();
    // update_daybook opens a Change of its own on this book, which is why the outer one is given
    // up first. A failure to store the lines is only logged.
    try {
      update_daybook(entries);
    } catch (std::exception const& e) {
      logging::Log_error() << "the refused daybook could not be stored: " << e.what();
    }
    // The inner handler has ended by now, so this rethrows the refusal and not the storing error.
    throw;
  }

  // Gathered in a local set, since the caller's set may be filled only after change.commit() has
  // succeeded.
  std::set<Daybook_voucher_record> moved;
  if (has_numbered_files(vouchers)) {
    auto& store = change.daybook_vouchers(vouchers);
    // Must follow the journal's add: the vouchers are committed against the changed journal, which
    // already holds the new entries.
    change.vouchers().commit(*this, change.journal(), store, moved, change.files(), change.store_files());
  }
  // An empty daybook stays as it is on disk: two files fewer to write.
  if (!daybook.empty()) change.daybook().clear();
  // Appended behind the lines already waiting. With no new lines post_close() is not asked for at
  // all.
  if (!post_close_entries.empty()) {
    auto& lines = change.post_close();
    lines.insert(lines.end(), post_close_entries.begin(), post_close_entries.end());
  }
  change.commit();
  // Reached only when the commit did not throw; the two results therefore tell of a finished
  // change.
  committed_vouchers = std::move(moved);
  daybook_committed = true;
}

// Posts the entries under the invoice's number and adds the invoice, its journal comment and the
// next number in the same change. The daybook is not touched, and refused entries are not stored
// as post_daybook does. `issued` affects only the wording of the comment.
void Book::commit_invoice(Invoice const& invoice, std::vector<Daybook_entry> const& entries,
                          Daybook_vouchers& vouchers, bool issued, bool& invoice_committed)
{
  invoice_committed = false;
  oops::precondition(is_valid() && general_settings != nullptr, "commit_invoice", "is_valid()");
  oops::precondition(debtor_accounting_is_used(), "commit_invoice", "debtor_accounting_is_used()");
  oops::precondition(customers.uuid_exists(invoice.customer_uuid), "commit_invoice",
                     "customers.uuid_exists(invoice.customer_uuid)");
  check_not_read_only();
  // Tested before the Change is made, so a bad name ends the call with nothing begun.
  check_daybook_vouchers_filenames(vouchers.get_list());

  // The invoice and its files are one change: a posted invoice always has
  // its document among the posted files.
  Change change(*this);
  auto const customer = customers.from_uuid(invoice.customer_uuid);
  Transaction_or_invoice_number const number(invoice.invoice_number);
  auto& journal_copy = change.journal();
  // `invoices` is still the book's own list without the new invoice, which is passed by its
  // number; it joins the change's list further down.
  journal_copy.add(*this, entries, vouchers, change.posted(), invoices, invoice.invoice_number, vat_codes, date_from,
                   date_to, *general_settings, *temporary_settings);
  // For a customer named X the text becomes "udstedt til X, (id)" or "registreret for X, (id)".
  // The internal id comes along because it still finds the customer if the name changes.
  journal_copy.add_comment(*this,
                           (issued ? u8"udstedt til " : u8"registreret for ") + customer.name + u8", (" +
                               string_to_u8string(customer.internal_uuid) + u8")",
                           number);
  add_invoice(change.invoices(), invoice);
  // Counted on from the book's counter, not from the invoice: a counter at 17 becomes 18 whatever
  // number the invoice carries.
  change.set_next_invoice_number(debtor_accounting_info.next_invoice_number.next());
  std::set<Daybook_voucher_record> moved;
  if (has_numbered_files(vouchers)) {
    auto& store = change.daybook_vouchers(vouchers);
    change.vouchers().commit(*this, journal_copy, store, moved, change.files(), change.store_files());
  }
  change.commit();
  invoice_committed = true;
}

// Replaces the whole daybook. Also called by post_daybook to keep the lines of a refused posting.
void Book::update_daybook(std::vector<Daybook_entry> const& entries)
{
  oops::precondition(is_valid(), "update_daybook", "is_valid()");
  check_not_read_only();
  // Equal lines end the call without a Change, so saving an untouched daybook writes nothing.
  if (entries == daybook) {
    logging::Log_debug() << "update_daybook skipped updating: no change";
    return;
  }
  Change change(*this);
  change.daybook() = entries;
  change.commit();
}

// Adds behind the lines already there and keeps their order, where update_daybook replaces.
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
  // With nothing to transfer the target is neither created nor overwritten.
  if (post_close_daybook_entries.empty()) return;
  // The target lies outside the book, so it is written first, as a change
  // of its own: a stop before the book's change leaves the lines in both.
  save(post_close_daybook_entries, target);
  Change change(*this);
  change.post_close().clear();
  // A write-protected book is emptied all the same, but keeps its identity.
  change.commit(!read_only);
}

void Book::import_daybook_entries(fs::path const& source)
{
  oops::precondition(is_valid(), "import_daybook_entries", "is_valid()");
  check_not_read_only();
  // Read before the Change is made, so a source that cannot be read leaves the daybook as it was.
  auto const lines = read_daybook(source, current_file_version);
  Change change(*this);
  auto& typed = change.daybook();
  // Imported lines join the typed ones: 3 typed and 2 read give 5. They are not checked here; that
  // happens in check or at posting.
  typed.insert(typed.end(), lines.begin(), lines.end());
  change.commit();
}

Daybook_vouchers::add_result Book::add_daybook_voucher(Transaction_or_invoice_number number, fs::path const& file)
{
  oops::precondition(is_valid(), "add_daybook_voucher", "is_valid()");
  check_not_read_only();
  Change change(*this);
  // The list and the file operations go into the same change, so neither is committed without the
  // other. The four voucher methods from here on share this pattern.
  auto const result = change.daybook_vouchers(daybook_vouchers).add(number, file, change.files());
  change.commit();
  return result;
}

Daybook_vouchers::Removal Book::remove_daybook_voucher(Daybook_voucher_record const& record)
{
  oops::precondition(is_valid(), "remove_daybook_voucher", "is_valid()");
  check_not_read_only();
  Change change(*this);
  // Leaves the saving to the commit below, which is what makes the removal lasting.
  auto const removal = change.daybook_vouchers(daybook_vouchers).remove_no_save(record, change.files());
  change.commit();
  return removal;
}

// The caller's record is const and keeps the old number; go on with the returned one.
Daybook_voucher_record Book::change_daybook_voucher_transaction_number(Daybook_voucher_record const& record,
                                                                       Transaction_or_invoice_number number)
{
  oops::precondition(is_valid(), "change_daybook_voucher_transaction_number", "is_valid()");
  check_not_read_only();
  Change change(*this);
  auto const changed = change.daybook_vouchers(daybook_vouchers).change_transaction_number(record, number,
                                                                                          change.files());
  change.commit();
  return changed;
}

Daybook_voucher_record Book::change_daybook_voucher_original_filename(Daybook_voucher_record const& record,
                                                                      fs::path new_name)
{
  oops::precondition(is_valid(), "change_daybook_voucher_original_filename", "is_valid()");
  check_not_read_only();
  Change change(*this);
  auto const changed =
      change.daybook_vouchers(daybook_vouchers).change_original_filename(record, new_name, change.files());
  change.commit();
  return changed;
}

// Makes no Change and does not ask for a writable book, as it only copies out of it. The result
// names the files that were not copied, so callers should look at it.
std::vector<Daybook_vouchers::Not_copied> Book::export_daybook_vouchers(fs::path const& folder) const
{
  oops::precondition(is_valid(), "export_daybook_vouchers", "is_valid()");
  return daybook_vouchers.copy_all_noclobber(folder);
}

void Book::rename_voucher(Voucher_record const& record, std::u8string new_name)
{
  // The journal comment that records a rename is a change like any other.
  check_not_read_only();
  Change change(*this);
  // On false the method returns before the commit, and the book gets neither a new name nor a
  // journal comment.
  if (!change.vouchers().rename_voucher(*this, change.journal(), record, std::move(new_name), change.files()))
    return;
  change.commit();
}

}  // namespace quorix
