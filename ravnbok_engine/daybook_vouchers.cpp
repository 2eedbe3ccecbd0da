/*
 * Keeps a folder of voucher copies and a CSV list in step, with the set voucher_list as the list's
 * form in memory. Opening the store compares list and folder and settles the differences. After
 * that, a typical change edits the set, hands its file work to a File_commit and writes the list
 * through the same commit, so that files and list change together. Records are looked up by
 * number, user's name and sequence, so after a change of number or name the caller must go on with
 * the record returned, not the one passed in.
 */
#include "ravnbok_engine/daybook_vouchers.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "quorix/bounded_int.hpp"
#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/filetype.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8path.hpp"
#include "quorix/user_notice.hpp"
#include "quorix/uuid_generator.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/copy_to_new_file.hpp"
#include "ravnbok_engine/internal/make_folder.hpp"
#include "ravnbok_engine/internal/plain_file_name.hpp"
#include "ravnbok_engine/internal/voucher_list.hpp"
#include "ravnbok_engine/vouchers.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

using internal::in_quotes;

struct normalize_result {
  bool truncated = false;
  fs::path normalized_name;
};

// Runs before anything is copied or any folder is made, so a refused file leaves no trace in the
// store. The extension returned here replaces the one in the user's file name.
filetype_and_extension check_filetype(fs::path const& source)
{
  auto const type = get_filetype(source);
  if (type.type == filetype::unrecognised)
    throw std::runtime_error(composer() << "Filen " << source.u8string()
                                        << " er ikke af typen pdf, tiff, jpg, png eller webp");
  return type;
}

// A name from another system may hold bytes that are not UTF-8; they become
// U+FFFD rather than reach the cut, which takes whole characters only.
std::u8string naked_name(std::u8string const& name)
{
  // The length limit is the largest int, so this step only repairs bytes; shortening is left to
  // cut_name(), which lets the caller see whether anything was cut.
  return sanitize::for_filename(sanitize::copy_valid_utf8(as_string_view(name), std::numeric_limits<int>::max()));
}

// The limit comes from the posted store, where the file goes later, as the copies here have
// storage names of their own. It counts bytes, not characters: "ø" takes two in UTF-8.
std::u8string cut_name(std::u8string const& naked)
{
  return sanitize::byte_length_limit(naked, Vouchers::max_undecorated_voucher_filename_bytes());
}

normalize_result check_and_build_normalized_filename(fs::path const& source)
{
  auto const type = check_filetype(source);
  auto const naked = naked_name(source.stem().u8string());
  auto const cut = cut_name(naked);
  // Cut and cleaned names are compared, so characters lost in cleaning alone do not count as
  // truncation. The extension is added after the cut and can't be cut away: with type extension
  // "pdf", "scan.dat" becomes "scan.pdf".
  normalize_result result{cut.size() < naked.size(), u8path(cut + u8"." + type.extension)};
  logging::Log_debug() << "normalize voucher file name: source " << source << ", naked " << naked << ", cut " << cut
                       << ", result " << result.normalized_name;
  return result;
}

// The text from the last "." on. A storage name always ends in the type's
// extension, also when the user's name was cleaned away to nothing.
std::u8string type_extension(Daybook_voucher_record const& record)
{
  auto const dot = record.storage_filename.rfind(u8'.');
  return dot == std::u8string::npos ? std::u8string() : record.storage_filename.substr(dot);
}

// The value is checked against the range of int before the cast, so a number too large for a
// sequence is refused rather than changed to another one.
int read_sequence(std::u8string const& text)
{
  auto const value = read_leading_integer(as_string_view(text));
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    throw std::runtime_error(composer() << "ugyldigt sekvensnummer " << in_quotes(text));
  return static_cast<int>(*value);
}

// Deleted outside the program: the record has no file left to keep. The
// user is told by the caller, once the change has been made.
Daybook_vouchers::Removal deleted_outside(fs::path const& path, Daybook_voucher_record const& gone)
{
  logging::Log_warning() << "daybook voucher file " << path << " of " << gone
                         << " was deleted outside the program; its record goes";
  return Daybook_vouchers::Removal::already_gone;
}

// Names from the list are joined to folder paths, so one with a folder part could lead out of the
// store. The text in what opens the message and tells which column was wrong.
void require_plain(std::u8string const& name, std::string_view what)
{
  if (!internal::is_plain_file_name(name))
    throw std::runtime_error(composer() << what << ' ' << in_quotes(name) << " er ikke et anvendeligt filnavn");
}

}  // namespace

// This order is also the set's test of sameness. For voucher 7, "a.pdf" with sequence 2 comes
// before "b.pdf" with sequence 1, so the records of one voucher do not stand in sequence order.
bool operator<(Daybook_voucher_record const& a, Daybook_voucher_record const& b)
{
  if (a.transaction_number != b.transaction_number) return a.transaction_number < b.transaction_number;
  if (a.original_filename != b.original_filename) return a.original_filename < b.original_filename;
  return a.sequence < b.sequence;
}

// Not the test the set uses: find() and erase() go by operator<. A copy taken before a rename
// still equals the renamed record here, but is no longer found in the set.
bool operator==(Daybook_voucher_record const& a, Daybook_voucher_record const& b)
{
  return a.storage_filename == b.storage_filename;
}

std::ostream& operator<<(std::ostream& out, Daybook_voucher_record const& record)
{
  return out << "(dvr " << record.transaction_number << ", " << record.sequence << ", "
             << quoted_path(record.original_filename) << ", " << in_quotes(record.storage_filename) << ")";
}

Daybook_vouchers::Daybook_vouchers(fs::path list_file_path, fs::path voucher_folder_path, int file_version)
    : list_file(std::move(list_file_path)), voucher_folder(std::move(voucher_folder_path))
{
  if (file_version <= 2) return;

  // Read once, before the list, so that every row and the later search for files without a record
  // are judged against the same picture of the folder.
  auto const names = internal::folder_names(voucher_folder);
  std::set<std::u8string> recorded;
  // What the user or the disk did to the folder, told in one notice.
  std::vector<std::string> found;
  internal::read_voucher_list(list_file, "Fejl i kladdebilagsliste linje ", "Læsefejl, kladdebilagsliste, fil ",
                              [&](csv::Row const& row, int) {
    Transaction_or_invoice_number const number(std::u8string(row.field(0)));
    int const sequence = read_sequence(std::u8string(row.field(1)));
    auto const original = std::u8string(row.field(2));
    if (original.empty()) throw std::runtime_error("oprindeligt filnavn mangler");
    require_plain(original, "Oprindeligt filnavn");
    auto const storage = std::u8string(row.field(3));
    if (storage.empty()) throw std::runtime_error("lagringsfilnavn mangler");
    // Both names are checked before use: the storage name is joined to the voucher folder, the
    // original name to the target folder when files are copied out.
    require_plain(storage, "Lagringsfilnavn");
    // Only records whose file is present enter the set. recorded collects their storage names, and
    // the loop over the folder below takes names outside it as files without a record.
    if (names.contains(storage)) {
      if (voucher_list.insert({number, sequence, u8path(original), storage}).second) recorded.insert(storage);
    } else if (number.is_valid()) {
      // Throwing here ends the opening before any file is deleted, since deletion waits until the
      // whole list has been read.
      throw std::runtime_error(composer() << "Fil " << in_quotes(storage) << " hørende til bilag " << number
                                          << " mangler");
    } else {
      // The record is dropped from memory only. The constructor does not write the list, so the
      // row stays in the file until the next save.
      found.push_back(composer() << "I kladdebilagsfiler mangler filen " << in_quotes(storage) << "\nhørende til bilag "
                                 << number);
    }
  });

  std::vector<std::u8string> orphans;
  for (auto const& name : names) {
    if (recorded.contains(name)) continue;
    // The store makes files only: a folder in it is someone else's, and
    // what it holds is not the store's to delete.
    if (std::error_code error; fs::is_directory(fs::symlink_status(voucher_folder / name, error))) {
      logging::Log_warning() << "kept " << quoted_path(voucher_folder / name)
                             << ", a folder among the daybook's voucher files";
      continue;
    }
    // A link to a folder would also come here, because symlink_status looks at the link itself.
    // fs::remove then deletes the link, not what it leads to.
    found.push_back(composer() << "Konsistenscheck for kladdebilag fejlede:\n" << in_quotes(u8"forældreløs")
                               << " bilagsfil: " << in_quotes(name) << "\nFilen slettes");
    orphans.push_back(name);
  }
  if (!found.empty()) {
    std::string text = found.front();
    // Findings are parted by a blank line, and the first has none before it.
    for (auto line = std::next(found.begin()); line != found.end(); ++line) text += "\n\n" + *line;
    user_notice(text);
  }
  // Deletion comes last, after the list has proved readable and the user has been told.
  for (auto const& name : orphans) fs::remove(voucher_folder / name);
}

Daybook_vouchers::add_result Daybook_vouchers::add(Transaction_or_invoice_number number, fs::path const& source)
{
  add_result result;
  alone([&](File_commit& change) { result = add(number, source, change); });
  return result;
}

// The order matters: the type is checked first, then the file is copied under a staging name, and
// only then do the set and the list learn of it. The file takes its storage name through the
// change.
Daybook_vouchers::add_result Daybook_vouchers::add(Transaction_or_invoice_number number, fs::path const& source,
                                                   File_commit& change)
{
  oops::precondition(folder_valid(), "add", "folder_valid()");
  logging::Log_debug() << "Daybook_vouchers::add " << number << ", " << source;
  auto const normalized = check_and_build_normalized_filename(source);
  auto const name = normalized.normalized_name.u8string();
  // The normalized name always holds a ".", put there before the type's extension, so rfind finds
  // one. "Faktura 12.pdf" gives a UUID followed by ".pdf".
  auto const storage = string_to_u8string(UUID_generator::generate()) + name.substr(name.rfind(u8'.'));
  // A store opened for a new book or an invoice has no folder until its
  // first save; its first file must not fail for that.
  make_folder();
  auto const target = voucher_folder / storage;
  auto const staged = File_commit::staging_name(target);
  if (auto const failure = internal::copy_to_new_file(source, staged, nullptr, internal::Copy_sync::by_change)) {
    // The flag tells which side failed, so the reason is worked out for the path concerned: the
    // user's file when reading, the staged copy when writing.
    if (failure->reading)
      throw std::runtime_error(composer() << "Filen " << quoted_path(source) << " kunne ikke læses: "
                                          << file_error_reason(failure->error, source));
    throw std::runtime_error(composer() << "Bilagsfilen " << quoted_path(source) << " kunne ikke gemmes i regnskabet: "
                                        << file_error_reason(failure->error, staged));
  }
  change.replace(target, staged, File_commit::Synced::by_commit);
  // Must come before save(), which writes the set as it stands. A voucher without files gets
  // sequence 1; one with sequences 1 and 3 gets 4, as gaps are not filled.
  voucher_list.insert({number, highest_sequence_number_for(number) + 1, normalized.normalized_name, storage});
  save(change);
  return {normalized.truncated, normalized.normalized_name.stem().u8string()};
}

Daybook_vouchers::add_result Daybook_vouchers::add(Daybook_vouchers const& other)
{
  oops::precondition(folder_valid(), "add", "folder_valid()");
  // With the same folder, each copy would have its own source as target, and the loop would insert
  // into the set it is walking through.
  oops::precondition(voucher_folder != other.voucher_folder, "add", "voucher_folder != other.voucher_folder");
  make_folder();
  for (auto const& record : other.voucher_list) {
    // Storage names are kept. Without copy options, copy_file reports an error if the target
    // exists, so no file of this store is overwritten.
    fs::copy_file(other.voucher_folder / record.storage_filename, voucher_folder / record.storage_filename);
    // Sequences are given anew in the other store's set order, by name within a voucher. If
    // voucher 7 has 1 and 2 here and the other store has "b.pdf" as 1 and "a.pdf" as 2, then
    // "a.pdf" becomes 3 and "b.pdf" 4.
    voucher_list.insert({record.transaction_number, highest_sequence_number_for(record.transaction_number) + 1,
                         record.original_filename, record.storage_filename});
  }
  save();
  return {};
}

// Looks at every record, because the set sorts by name before sequence and the last record of a
// voucher need not have its highest number. Returns 0 when the voucher has no files, so that
// adding 1 gives the first sequence.
int Daybook_vouchers::highest_sequence_number_for(Transaction_or_invoice_number number) const
{
  int highest = 0;
  for (auto const& record : voucher_list)
    if (record.transaction_number == number) highest = std::max(highest, record.sequence);
  return highest;
}

void Daybook_vouchers::save() const
{
  logging::Log_trace() << "Daybook_vouchers::save enter " << __FILE__ << ':' << __LINE__;
  File_commit change(change_record());
  save(change);
  change.commit();
  logging::Log_trace() << "Daybook_vouchers::save exit " << __FILE__ << ':' << __LINE__;
}

// Writes the whole list anew from the set, so the caller must have made its change to voucher_list
// first. The new list takes effect with the change passed in.
void Daybook_vouchers::save(File_commit& change) const
{
  make_folder();
  fingerprint_protected_ofile out(list_file, std::ios::binary | std::ios::trunc);
  out.require_open(composer() << "kladdebilagsfil " << quoted_path(list_file) << " kunne ikke oprettes");
  csv::Writer writer(out, {u8"bilagsnummer", u8"sekvens", u8"oprindeligt filnavn", u8"lagringsfilnavm"},
                     csv::danish_traits());
  for (auto const& record : voucher_list) {
    // Only the last component of the user's name is written, as the constructor refuses a list
    // whose names are not plain file names. The column order must match the fields read there.
    writer.put({record.transaction_number.to_u8string(), to_u8string(record.sequence),
                record.original_filename.filename().u8string(), record.storage_filename});
    if (!writer) throw std::runtime_error("Skrivefejl ved opdatering af kladdebilagsliste");
  }
  // Needed besides the check in the loop: with an empty set the loop never runs, and a failure to
  // write the heading would go unseen.
  if (!writer) throw std::runtime_error("Skrivefejl ved opdatering af kladdebilagsliste");
  out.commit(change);
}

fs::path Daybook_vouchers::change_record() const { return File_commit::record_beside(list_file); }

// The change may edit voucher_list freely, since a copy is taken first. On an exception the
// File_commit is destroyed uncommitted, then the copy is put back and the exception passed on. The
// commit is inside the try, so its failure restores the list too.
void Daybook_vouchers::alone(std::function<void(File_commit&)> const& change)
{
  auto const before = voucher_list;
  try {
    File_commit files(change_record());
    change(files);
    files.commit();
  } catch (...) {
    voucher_list = before;
    throw;
  }
}

// Only builds the path; it does not look for the record in the set or for the file on disk.
fs::path Daybook_vouchers::stored_file(Daybook_voucher_record const& record) const
{
  oops::precondition(folder_valid(), "stored_file", "folder_valid()");
  return voucher_folder / record.storage_filename;
}

// Called by each save and by the functions that copy files in, before they write.
void Daybook_vouchers::make_folder() const
{
  if (int const error = internal::make_folder(voucher_folder))
    throw std::runtime_error(composer() << "Kladdebilagsfolder " << quoted_path(voucher_folder)
                                        << " kunne ikke oprettes: " << folder_error_reason(error, voucher_folder));
}

Daybook_vouchers::Removal Daybook_vouchers::remove(Daybook_voucher_record const& record)
{
  logging::Log_trace() << "Daybook_vouchers::remove " << __FILE__ << ':' << __LINE__;
  Removal removal = Removal::removed;
  alone([&](File_commit& change) {
    removal = remove_no_save(record, change);
    save(change);
  });
  return removal;
}

// Works on the disk at once, with no commit to undo it. Until the caller saves, the list on disk
// still names the deleted file, and a numbered voucher whose file is missing stops the next
// opening.
Daybook_vouchers::Removal Daybook_vouchers::remove_no_save(Daybook_voucher_record const& record)
{
  oops::precondition(folder_valid(), "remove_no_save", "folder_valid()");
  auto const found = voucher_list.find(record);
  oops::consistency_check(found != voucher_list.end(), "remove_no_save", "erased ==1");
  auto const path = voucher_folder / found->storage_filename;
  logging::Log_debug() << "Daybook_vouchers::remove_no_save " << path;
  // The file goes first: when it cannot be deleted, the record stays with it.
  bool const removed = fs::remove(path);
  // Copied before the erase, which makes found invalid; the warning still needs the record's
  // details.
  auto const gone = *found;
  voucher_list.erase(found);
  return removed ? Removal::removed : deleted_outside(path, gone);
}

// Here the file is only marked for removal, so the record can leave the set first.
Daybook_vouchers::Removal Daybook_vouchers::remove_no_save(Daybook_voucher_record const& record, File_commit& change)
{
  oops::precondition(folder_valid(), "remove_no_save", "folder_valid()");
  auto const found = voucher_list.find(record);
  oops::consistency_check(found != voucher_list.end(), "remove_no_save", "erased ==1");
  auto const path = voucher_folder / found->storage_filename;
  logging::Log_debug() << "Daybook_vouchers::remove_no_save " << path;
  auto const gone = *found;
  voucher_list.erase(found);
  // A missing file is not handed to the change, as there is nothing to remove. The link itself is
  // tested, so one that leads nowhere still counts as a file and is removed.
  if (!fs::exists(fs::symlink_status(path))) return deleted_outside(path, gone);
  change.remove(path);
  return Removal::removed;
}

Daybook_voucher_record Daybook_vouchers::change_transaction_number(Daybook_voucher_record const& record,
                                                                   Transaction_or_invoice_number number)
{
  Daybook_voucher_record changed;
  alone([&](File_commit& change) { changed = change_transaction_number(record, number, change); });
  return changed;
}

Daybook_voucher_record Daybook_vouchers::change_transaction_number(Daybook_voucher_record const& record,
                                                                   Transaction_or_invoice_number number,
                                                                   File_commit& change)
{
  oops::precondition(folder_valid(), "change_transaction_number", "folder_valid()");
  logging::Log_debug() << "Daybook_vouchers::change_transaction_number " << number << ' ' << record;
  // Erased before the new sequence is worked out, so the record does not count itself. Moved to a
  // voucher with sequences 1 to 3, it becomes 4; "moved" to its own number as the highest of 1 and
  // 2, it stays 2.
  auto const erased = voucher_list.erase(record);
  oops::consistency_check(erased == 1, "change_transaction_number", "erased == 1");
  Daybook_voucher_record const changed{number, highest_sequence_number_for(number) + 1, record.original_filename,
                                       record.storage_filename};
  voucher_list.insert(changed);
  save(change);
  return changed;
}

Daybook_voucher_record Daybook_vouchers::change_original_filename(Daybook_voucher_record const& record,
                                                                  fs::path const& name)
{
  Daybook_voucher_record changed;
  alone([&](File_commit& change) { changed = change_original_filename(record, name, change); });
  return changed;
}

Daybook_voucher_record Daybook_vouchers::change_original_filename(Daybook_voucher_record const& record,
                                                                  fs::path const& name, File_commit& change)
{
  oops::precondition(folder_valid(), "change_original_filename", "folder_valid()");
  logging::Log_debug() << "Daybook_vouchers::change_original_filename " << record << " to " << name;
  auto new_name = u8path(cut_name(naked_name(name.filename().u8string())));
  // The storage name supplies the extension, whatever the user typed: with a file stored as
  // ".pdf", the cleaned name "scan.jpg" becomes "scan.pdf".
  new_name.replace_extension(type_extension(record));
  auto const erased = voucher_list.erase(record);
  oops::consistency_check(erased == 1, "change_original_filename", "erased == 1");
  // The sequence is kept, as it counts within the voucher number and not within the name. The
  // storage name is kept too, so no file needs to move.
  Daybook_voucher_record const changed{record.transaction_number, record.sequence, new_name, record.storage_filename};
  voucher_list.insert(changed);
  save(change);
  return changed;
}

std::vector<Daybook_voucher_record> Daybook_vouchers::clear()
{
  logging::Log_trace() << "Daybook_vouchers::clear " << __FILE__ << ':' << __LINE__;
  std::vector<Daybook_voucher_record> gone;
  alone([&](File_commit& change) {
    while (!voucher_list.empty()) {
      // A copy, not a reference: remove_no_save() erases the element, and the record may be needed
      // afterwards for gone. Each round takes the new first element, so no iterator has to outlive
      // an erase.
      auto const record = *voucher_list.begin();
      if (remove_no_save(record, change) == Removal::already_gone) gone.push_back(record);
    }
    // One save after the loop writes a list with only its heading. The removals and the list are
    // committed together, and the caller gets gone only if that succeeds.
    save(change);
  });
  return gone;
}

// Counts files, which can differ from the highest sequence: with sequences 1 and 3 left, this
// gives 2.
int Daybook_vouchers::number_vouchers_for_transaction(Transaction_or_invoice_number number) const
{
  return static_cast<int>(std::count_if(voucher_list.begin(), voucher_list.end(),
                                        [&](auto const& record) { return record.transaction_number == number; }));
}

void Daybook_vouchers::copy(Daybook_voucher_record const& record, fs::path const& target) const
{
  oops::precondition(folder_valid(), "copy", "folder_valid()");
  auto const source = voucher_folder / record.storage_filename;
  logging::Log_debug() << "Daybook_vouchers::copy " << source << " to " << target;
  copy_file_or_throw(source, target);
}

std::vector<Daybook_vouchers::Not_copied> Daybook_vouchers::copy_all_noclobber(fs::path const& target_folder) const
{
  oops::precondition(folder_valid(), "copy_all_noclobber", "folder_valid()");
  std::vector<Not_copied> left_out;
  // Only the last component of a user's name takes part in the target.
  for (auto const& record : voucher_list) {
    // The try stands inside the loop, so an error ends the copying of one file and the next record
    // gets its turn.
    try {
      // Each file is in place before the next name is chosen. In an empty target folder, two
      // records named "Faktura.pdf" become "Faktura.pdf" and "Faktura(1).pdf".
      copy_noclobber(voucher_folder / record.storage_filename, target_folder / record.original_filename.filename());
    } catch (std::exception const& e) {
      left_out.push_back({record, e.what()});
    }
  }
  return left_out;
}

void copy_noclobber(fs::path const& from, fs::path const& to) { copy_file_or_throw(from, filename_noclobber(to)); }

fs::path filename_noclobber(fs::path const& path)
{
  // A link counts as taken even when it leads nowhere: copying onto it would
  // write wherever it points.
  auto const taken = [](fs::path const& p) { return fs::exists(fs::symlink_status(p)); };
  if (!taken(path)) {
    logging::Log_debug() << "filename_no_clobber retain " << path;
    return path;
  }
  auto const folder = path.parent_path();
  // Only the last extension is split off: "a.tar.gz" gives "a.tar(1).gz", and a name without one,
  // "Bilag", gives "Bilag(1)".
  auto const stem = path.stem().u8string();
  auto const extension = path.extension().u8string();
  for (long n = 1;; ++n) {
    // Built from the first stem each time, so the third file of a name ends in "(2)" and not
    // "(1)(2)". The loop ends only at a free name or an exception.
    auto const candidate = folder / (stem + u8"(" + to_u8string(n) + u8")" + extension);
    logging::Log_debug() << "filename_no_clobber trying " << candidate;
    if (!taken(candidate)) {
      logging::Log_debug() << "filename_no_clobber accepted " << candidate;
      return candidate;
    }
  }
}

}  // namespace quorix
