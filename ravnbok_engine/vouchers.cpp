#include "ravnbok_engine/vouchers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <atomic>
#include <exception>
#include <thread>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gsl/narrow>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/logging.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/u8path.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/copy_to_new_file.hpp"
#include "ravnbok_engine/internal/make_folder.hpp"
#include "ravnbok_engine/internal/plain_file_name.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/internal/voucher_list.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;

using internal::in_quotes;

namespace {

struct Decorated_name {
  int sequence = 0;
  // After the blank that ends the decoration, extension included.
  std::u8string user_part;
};

// "bilag ", a number text of four or more characters, "-", a sequence above
// 0, a blank and a user part with an extension; or nothing. The number text
// is not compared with the record's: only the parts are taken from it.
std::optional<Decorated_name> take_apart(std::u8string const& name)
{
  constexpr std::u8string_view prefix = u8"bilag ";
  if (!name.starts_with(prefix)) return std::nullopt;
  auto const dash = name.find(u8'-', prefix.size());
  auto const blank = name.find(u8' ', prefix.size());
  if (dash == std::u8string::npos || blank == std::u8string::npos || dash < prefix.size() + 4 || blank < dash)
    return std::nullopt;
  auto const digits = std::u8string_view(name).substr(dash + 1, blank - dash - 1);
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char8_t c) { return c >= u8'0' && c <= u8'9'; }))
    return std::nullopt;
  int sequence = 0;
  for (auto const digit : digits) sequence = sequence * 10 + (digit - u8'0');
  auto user_part = name.substr(blank + 1);
  if (sequence <= 0 || user_part.find(u8'.') == std::u8string::npos) return std::nullopt;
  return Decorated_name{sequence, std::move(user_part)};
}

// A copy of the source staged beside the target for the change; returns the
// copy's fingerprint.
std::string stage_copy(fs::path const& source, fs::path const& target, File_commit& change)
{
  auto const staged = File_commit::staging_name(target);
  MD5Sum sum;
  sum.update(file_fingerprint::ravnbok_salt);
  if (auto const failure = internal::copy_to_new_file(source, staged, &sum, internal::Copy_sync::by_change)) {
    if (failure->reading)
      throw std::runtime_error(composer() << "Filen " << quoted_path(source) << " kunne ikke læses: "
                                          << file_error_reason(failure->error, source));
    throw std::runtime_error(composer() << "Bilagsfilen " << quoted_path(target) << " kunne ikke skrives: "
                                        << file_error_reason(failure->error, staged));
  }
  change.replace(target, staged, File_commit::Synced::by_commit);
  return sum.finalize();
}

// Where the file system has hard links a renamed file is staged as a second
// name of the same file, without copying a byte.
void stage_link(fs::path const& source, fs::path const& target, File_commit& change)
{
  auto const staged = File_commit::staging_name(target);
  if (system_calls::link(source.c_str(), staged.c_str()) == 0) {
    change.replace(target, staged);
    return;
  }
  int const error = errno;
  if (!internal::links_unsupported(error)) {
    // A file deleted outside the program is named, not the name it was to get.
    if (error == ENOENT && !fs::exists(fs::symlink_status(source)))
      throw std::runtime_error(composer() << "Filen " << quoted_path(source) << " kunne ikke læses: "
                                          << file_error_reason(error, source));
    throw std::runtime_error(composer() << "Bilagsfilen " << quoted_path(target) << " kunne ikke skrives: "
                                        << file_error_reason(error, staged));
  }
  stage_copy(source, target, change);
}

// A file's fingerprint, or what reading it threw.
class Fingerprint {
public:
  std::string const& get() const
  {
    if (failure_) std::rethrow_exception(failure_);
    return text_;
  }

private:
  friend std::vector<Fingerprint> fingerprints_of(std::vector<fs::path> const& files);
  std::string text_;
  std::exception_ptr failure_;
};

// The files are read on several cores at once: a book's posted voucher files
// are all read at every opening, and they may be thousands.
std::vector<Fingerprint> fingerprints_of(std::vector<fs::path> const& files)
{
  std::vector<Fingerprint> fingerprints(files.size());
  std::atomic<std::size_t> next{0};
  auto const work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
      try {
        fingerprints[i].text_ = file_fingerprint::get_fingerprint(files[i]);
      } catch (...) {
        fingerprints[i].failure_ = std::current_exception();
      }
    }
  };
  // Beyond a few readers the disk, not the digest, sets the pace.
  auto const helpers = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, files.size()});
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < helpers; ++t) {
      try {
        threads.emplace_back(work);
      } catch (std::system_error const&) {
        // Fewer threads only take longer.
        break;
      }
    }
    work();
  }
  return fingerprints;
}

std::vector<std::u8string> list_heading() { return {u8"bilagsnummer", u8"filnavn", u8"check"}; }

std::vector<std::u8string> list_row(Voucher_record const& record)
{
  return {record.transaction_number.to_u8string(), record.filename, string_to_u8string(record.check)};
}

void make_folder(fs::path const& folder)
{
  if (int const error = internal::make_folder(folder))
    throw std::runtime_error(composer() << "Bilagsfolder " << quoted_path(folder)
                                        << " kunne ikke oprettes: " << folder_error_reason(error, folder));
}

}  // namespace

bool operator<(Voucher_record const& a, Voucher_record const& b)
{
  if (a.transaction_number != b.transaction_number) return a.transaction_number < b.transaction_number;
  return a.filename < b.filename;
}

bool operator==(Voucher_record const& a, Voucher_record const& b)
{
  return a.transaction_number == b.transaction_number && a.filename == b.filename;
}

void Voucher_counter::addone(Transaction_or_invoice_number number) { ++counts[number]; }

int Voucher_counter::vouchers_for(Transaction_or_invoice_number number) const
{
  auto const found = counts.find(number);
  return found == counts.end() ? 0 : found->second;
}

Vouchers::Vouchers(fs::path list_file_path, fs::path voucher_folder_path, int file_version)
    : list_file(std::move(list_file_path)), voucher_folder(std::move(voucher_folder_path))
{
  if (file_version <= 2) return;

  // The rows are taken apart first and every file is then read on several
  // cores at once; the checks follow in the order of the rows, so that the
  // first fault in the file is the one reported, as one row at a time would.
  constexpr std::string_view line_prefix = "Fejl i bilagsliste linje ";
  struct Row {
    int line = 0;
    Transaction_or_invoice_number number;
    std::u8string name;
    std::string check;
  };
  std::vector<Row> rows;
  // A fault that ended the reading of the list before its end.
  std::exception_ptr stopped;
  internal::Listed_as_written written;
  written.heading = list_heading();
  try {
    auto const names = internal::folder_names(voucher_folder);
    internal::read_voucher_list(list_file, line_prefix, "Læsefejl, bilagsliste, fil ",
                                [&](csv::Row const& row, int line) {
      auto const number_text = std::u8string(row.field(0));
      Transaction_or_invoice_number const number(number_text);
      if (!number.is_valid())
        throw std::runtime_error(composer() << "Ugyldigt bilagsnummer" << in_quotes(number_text) << '.');
      auto name = std::u8string(row.field(1));
      if (name.empty()) throw std::runtime_error("filnavn mangler");
      if (!internal::is_plain_file_name(name))
        throw std::runtime_error(composer() << "Filnavnet " << in_quotes(name) << " er ikke et anvendeligt filnavn");
      // Renaming and showing a posted file take its name apart.
      if (!take_apart(name))
        throw std::runtime_error(composer() << "Filnavnet " << in_quotes(name)
                                            << " er ikke et bilagsfilnavn for bilag " << number);
      if (!names.contains(name))
        throw std::runtime_error(composer() << "Fil " << in_quotes(name) << " hørende til bilag " << number
                                            << " mangler.");
      rows.push_back({line, number, std::move(name), u8string_to_string(std::u8string(row.field(2)))});
      written.check->row(line, [&] { return list_row({number, rows.back().name, rows.back().check}); });
    }, &written);
  } catch (...) {
    stopped = std::current_exception();
  }

  // Every file is read whole at every opening: a changed file stops it.
  std::vector<fs::path> files;
  files.reserve(rows.size());
  for (auto const& row : rows) files.push_back(voucher_folder / row.name);
  auto const fingerprints = fingerprints_of(files);
  // A row the writer would write otherwise: one of an older version, with
  // its fingerprint left out, or one out of the list's order.
  bool rewritten = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    try {
      auto const& fingerprint = fingerprints[i].get();
      rewritten = rewritten || row.check.empty();
      if (row.check.empty())
        row.check = fingerprint;
      else if (row.check != fingerprint)
        throw std::runtime_error(composer() << "Konsistenscheck fejlede for filen " << in_quotes(row.name)
                                            << " hørende til bilag " << row.number);
    } catch (std::exception const& e) {
      throw std::runtime_error(composer() << line_prefix << row.line << ": " << e.what());
    }
    auto const [record, added] = voucher_list.insert({row.number, std::move(row.name), std::move(row.check)});
    rewritten = rewritten || !added || std::next(record) != voucher_list.end();
    counter.addone(row.number);
  }
  if (stopped) std::rethrow_exception(stopped);
  // Known as a whole write of this process would know it, so that the next
  // posting appends.
  if (written.holds && !rewritten && !voucher_list.empty())
    list_on_disk = Written_list{voucher_list.size(), *voucher_list.rbegin(), written.file};
}

void Vouchers::save() const
{
  File_commit change(File_commit::record_beside(list_file));
  save(change);
  change.commit();
  note_list_on_disk(change);
}

void Vouchers::save(File_commit& change) const
{
  logging::Log_trace() << "Vouchers::save enter " << __FILE__ << ':' << __LINE__;
  make_folder(voucher_folder);
  // Records only come and go by posting and renaming, and a rename forgets
  // the file: the rows written are still the first ones when their last is
  // where it was and every record after it is new.
  auto const after_written = list_on_disk && list_on_disk->rows > 0 && list_on_disk->file.is_at(list_file)
                                ? after_rows_written(voucher_list, list_on_disk->last, list_on_disk->rows)
                                : std::nullopt;
  bool const grown = after_written.has_value();
  auto const written = std::exchange(list_on_disk, std::nullopt);
  std::optional<fingerprint_protected_ofile> out;
  if (grown)
    out.emplace(list_file, written->file);
  else
    out.emplace(list_file, std::ios::out | std::ios::trunc);
  // Reported by itself: an empty list would otherwise fail without a word.
  out->require_open(composer() << "bilagsfil " << quoted_path(list_file) << " kunne ikke oprettes");
  csv::Writer writer(*out, grown ? std::vector<std::u8string>{} : list_heading(), csv::danish_traits());
  for (auto record = after_written.value_or(voucher_list.begin()); record != voucher_list.end(); ++record) {
    writer.put(list_row(*record));
    if (!writer) throw std::runtime_error("Skrivefejl ved opdatering af bilagsliste");
  }
  if (!writer) throw std::runtime_error("Skrivefejl ved opdatering af bilagsliste");
  out->commit(change);
  if (!voucher_list.empty()) list_on_disk = Written_list{voucher_list.size(), *voucher_list.rbegin(), out->written()};
  logging::Log_trace() << "Vouchers::save exit " << __FILE__ << ':' << __LINE__;
}

void Vouchers::note_list_on_disk(File_commit const& files) const
{
  if (list_on_disk && !files.keeps_known(list_file, list_on_disk->file)) list_on_disk.reset();
}

void Vouchers::forget_list_on_disk() const { list_on_disk.reset(); }

void Vouchers::copy(Voucher_record const& record, fs::path const& target, fs::copy_options options) const
{
  oops::precondition(folder_valid(), "copy", "folder_valid()");
  copy_file_or_throw(voucher_folder / record.filename, target, options);
}

void Vouchers::commit(Book const& book, Journal& journal, Daybook_vouchers& daybook_vouchers,
                      std::set<Daybook_voucher_record>& committed, File_commit& files, File_commit& store_files)
{
  logging::Log_trace() << "Vouchers::commit enter " << __FILE__ << ':' << __LINE__;
  oops::precondition(folder_valid(), "commit", "folder_valid()");
  committed.clear();
  auto const records = daybook_vouchers.get_list();
  for (auto const& record : records) {
    // Files of lines without a number wait in the daybook store.
    if (!record.transaction_number.is_valid()) continue;
    auto const original = record.original_filename.u8string();
    try {
      if (filename_too_long(record.original_filename))
        throw std::runtime_error(composer() << "Filnavnet " << in_quotes(original) << " er for langt\n"
                                            << "brug venligst et kortere navn");
      auto const name = doctored_filename(record).u8string();
      auto const target = voucher_folder / name;
      auto const source = daybook_vouchers.stored_file(record);
      if (voucher_list.contains({record.transaction_number, name, {}}))
        throw std::runtime_error(composer() << "Bilagsfilen " << in_quotes(name) << " er allerede bogført");
      std::string check;
      if (fs::exists(fs::symlink_status(target))) {
        // An earlier posting that failed after the copy: the same bytes go on.
        if (fs::is_regular_file(fs::symlink_status(target))) check = file_fingerprint::get_fingerprint(target);
        if (check.empty() || check != file_fingerprint::get_fingerprint(source))
          throw std::runtime_error(composer() << "Der findes allerede en anden fil med navnet " << in_quotes(name));
        logging::Log_info() << "Vouchers::commit: " << in_quotes(name) << " is there already with the same content";
      } else {
        make_folder(voucher_folder);
        check = stage_copy(source, target, files);
      }
      voucher_list.insert({record.transaction_number, name, check});
      journal.add_comment(book, u8"Bilagsfil '" + name + u8"'", record.transaction_number);
      counter.addone(record.transaction_number);
      daybook_vouchers.remove_no_save(record, store_files);
      committed.insert(record);
    } catch (std::exception const& e) {
      logging::Log_debug() << "Vouchers::commit, file: " << in_quotes(original) << ": " << e.what();
      throw std::runtime_error(composer() << "Fejl under kopiering af " << in_quotes(original) << ":\n" << e.what());
    }
  }
  logging::Log_trace() << "Vouchers::commit exit " << __FILE__ << ':' << __LINE__;
}

bool Vouchers::rename_voucher(Book const& book, Journal& journal, Voucher_record const& given,
                              std::u8string new_name, File_commit& files)
{
  // The given record may be the store's own, which is replaced below.
  auto const record = given;
  if (new_name.empty()) throw std::runtime_error("Filnavnet må ikke være tomt");
  logging::Log_debug() << "rename_voucher: transaction number " << record.transaction_number << ", name "
                       << in_quotes(record.filename);
  oops::precondition(voucher_list.contains(record), "rename_voucher", "voucher_list.contains(vr)");
  oops::precondition(record.transaction_number.is_valid(), "rename_voucher", "vr.transaction_number.is_valid()");
  auto const parts = take_apart(record.filename);
  oops::precondition(parts.has_value(), "rename_voucher",
                     "vr.filename.starts_with(\"bilag \") && vr.filename.size() >= 13");
  logging::Log_debug() << "rename_voucher: seq_string: " << parts->sequence;

  auto typed = u8path(new_name);
  typed.replace_extension(u8path(parts->user_part).extension());
  auto const name = doctored_filename(record.transaction_number, parts->sequence, typed).u8string();
  if (filename_too_long(u8path(new_name + u8".tiff")))
    throw std::runtime_error(composer() << "Filnavnet " << in_quotes(name) << " er for langt\n"
                                        << "brug venligst et kortere navn");
  if (name == record.filename) return false;

  auto const from = voucher_folder / record.filename;
  auto const to = voucher_folder / name;
  logging::Log_debug() << "Rename '" << from << "' to '" << to << "'";
  // A rename would replace a file of that name without a word.
  if (fs::exists(fs::symlink_status(to)) && !fs::equivalent(from, to))
    throw std::runtime_error(composer() << "Der findes allerede en bilagsfil med navnet " << in_quotes(name));
  // The old name goes before the new one comes, which also serves a file
  // system that takes the two names for one.
  files.remove(from);
  stage_link(from, to, files);
  // The bytes stay the same: the file keeps the fingerprint it was posted
  // with, so that a later change of it is still found at the next opening.
  auto const check = voucher_list.find(record)->check;
  // A row before the end changes: the list is written whole.
  list_on_disk.reset();
  voucher_list.erase(record);
  voucher_list.insert({record.transaction_number, name, check});
  journal.add_comment(book, u8"Omdøbt bilagsfil '" + record.filename + u8"'->'" + name + u8"'",
                      record.transaction_number);
  return true;
}

fs::path Vouchers::doctored_filename(Transaction_or_invoice_number number, int sequence, fs::path const& name)
{
  return u8path((composer() << "bilag " << std::setw(4) << std::setfill('0') << number << '-' << sequence << ' '
                            << name.filename().u8string())
                    .to_u8string());
}

fs::path Vouchers::doctored_filename(Transaction_or_invoice_number number, fs::path const& name) const
{
  return doctored_filename(number, number_vouchers_for(number) + 1, name);
}

fs::path Vouchers::doctored_filename(Daybook_voucher_record const& record) const
{
  return doctored_filename(record.transaction_number, record.original_filename);
}

std::u8string Vouchers::nondecorated_voucher_file_name(Voucher_record const& record)
{
  auto const& name = record.filename;
  oops::precondition(name.starts_with(u8"bilag ") && name.size() >= 13, "nondecorated_voucher_file_name",
                     "vr.filename.starts_with(\"bilag \") && vr.filename.size() >= 13");
  auto user_part = name.substr(10);
  auto const space_pos = user_part.find(u8' ');
  oops::precondition(space_pos != std::u8string::npos, "nondecorated_voucher_file_name",
                     "space_pos != std::string::npos");
  user_part.erase(0, space_pos + 1);
  auto const dot_pos = user_part.rfind(u8'.');
  oops::precondition(dot_pos != std::u8string::npos, "nondecorated_voucher_file_name",
                     "dot_pos != std::string::npos");
  user_part.erase(dot_pos);
  logging::Log_debug() << "nondecorated_voucher_file_name " << in_quotes(user_part);
  return user_part;
}

int Vouchers::max_undecorated_voucher_filename_bytes()
{
  // Room for "bilag ", the highest voucher number and then "-", a two-digit
  // sequence, the blank and the longest extension ".tiff".
  int const longest_name = gsl::narrow<int>(Ravnbok_installation_files::max_voucher_filename_bytes());
  int const prefix = gsl::narrow<int>(std::string_view("bilag ").size());
  int const highest_number = gsl::narrow<int>(Transaction_or_invoice_number::highest_valid().to_string().size());
  return longest_name - prefix - highest_number - 9;
}

bool Vouchers::filename_too_long(fs::path const& name)
{
  auto const user_name = name.filename().u8string();
  logging::Log_debug() << "filename_too_long check " << in_quotes(user_name) << ", length " << user_name.size();
  auto const doctored = doctored_filename(Transaction_or_invoice_number::highest_valid(), 99, name).u8string();
  logging::Log_debug() << "doctored filename " << in_quotes(doctored) << ", length " << doctored.size();
  logging::Log_debug() << "max_voucher_filename_bytes is " << Ravnbok_installation_files::max_voucher_filename_bytes();
  logging::Log_debug() << "max_undecorated_voucher_filename_bytes is " << max_undecorated_voucher_filename_bytes();
  bool const safe = Ravnbok_installation_files::voucher_filename_is_safe_for_backup(u8path(doctored));
  logging::Log_debug() << (safe ? "safe" : "unsafe");
  return !safe;
}

}  // namespace quorix
