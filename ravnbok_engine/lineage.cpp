/*
 * Reads, extends, compares and stores a book's rows of time and uuid as CSV. A plain copy and the
 * guarded file are both parsed by the stream constructor, so the same checks apply to either. An
 * update of the guarded file adds a row to its own copy of the lineage, builds the text of the
 * whole file, and then writes either all of it or only what the file on disk lacks. The text just
 * written is kept in written_ for the next update. This relies on rows being added at the end and
 * never changed or removed.
 */
#include "ravnbok_engine/lineage.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/plain_output_file.hpp"

namespace quorix {


namespace {

// A longer lineage only grows: its new rows are appended in place. A
// shorter one is written over whole, which costs no more.
constexpr std::size_t largest_written_over = 4096;

// The guarded file, when it holds the first rows of `text` and nothing
// else: its identity, and its bytes for the caller to digest.
std::optional<std::pair<Known_file, std::string>> start_of(std::filesystem::path const& path, std::string_view text)
{
  Regular_file opened(path, Regular_file::Links::refuse);
  if (!opened.is_open()) return std::nullopt;
  auto const& status = opened.status();
  int const fd = opened.fd().get();
  auto const size = static_cast<std::size_t>(status.st_size);
  // The file must be shorter than the text and end on a row boundary. With the text "ab\ncd\n", a
  // file of 3 bytes passes, one of 4 ends inside a row, and one of 6 leaves nothing to append. The
  // zero test comes first because size - 1 would wrap around.
  if (size == 0 || size >= text.size() || text[size - 1] != '\n') return std::nullopt;
  std::string bytes(size, '\0');
  // pread may return fewer bytes than asked for, so reading goes on from where it stopped. An end
  // of file before size means the file has shrunk, and the caller then writes it whole.
  for (std::size_t at = 0; at < size;) {
    ssize_t const n = ::pread(fd, bytes.data() + at, size - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    at += static_cast<std::size_t>(n);
  }
  if (text.substr(0, size) != bytes) return std::nullopt;
  Known_file file;
  file.set_identity(status);
  return std::pair{std::move(file), std::move(bytes)};
}

// A plain copy the program wrote, read whole at once: a pipe put in its
// place is refused, not waited on.
std::istringstream open_plain(std::filesystem::path const& path)
{
  auto bytes = Regular_file::read_whole(path);
  if (!bytes) throw std::runtime_error("Kunne ikke åbne filen med slægtslinjen for regnskabet");
  return std::istringstream(std::move(*bytes));
}

}  // namespace

Lineage::Lineage(Simple_date_time birth, std::u8string const& birth_uuid)
{
  oops::precondition(birth.is_valid(), "Lineage", "birth.is_valid()");
  // A row with an empty uuid could be saved, but the stream constructor would refuse it on the
  // next read.
  oops::precondition(!birth_uuid.empty(), "Lineage", "!birth_uuid.empty()");
  ancestors_.push_back({birth, birth_uuid});
}

Lineage::Lineage(Metadata const& metadata) : Lineage(metadata.get_birth(), metadata.get_birth_uuid()) {}

Lineage::Lineage(std::istream& in)
{
  csv::Reader reader(in, true, csv::auto_traits());
  csv::for_each_row(reader, "Læsefejl", [&](csv::Row const& row, int row_number) {
    auto const time_text = std::u8string(row.field(0));
    auto const uuid = std::u8string(row.field(1));
    if (time_text.empty() || uuid.empty())
      throw std::runtime_error(composer() << "Slægtslinje: fejl i linje " << row_number << ": dt: '" << time_text
                                          << "', uuid '" << uuid << "'");
    // Strict: a stamp in UTC form never belongs in a lineage.
    Simple_date_time const time(time_text, Simple_date_time::nothrow);
    // The nothrow form gives an empty time for unreadable text, which lets the message name the
    // row.
    if (time.empty()) throw std::runtime_error(composer() << "Ugyldigt tidsstempel i slægtslinje linje " << row_number);
    ancestors_.push_back({time, uuid});
  });
  if (ancestors_.empty()) throw std::runtime_error("Tom slægtslinjefil");
}

Lineage::Lineage(std::filesystem::path const& path)
{
  auto in = open_plain(path);
  *this = Lineage(static_cast<std::istream&>(in));
}

void Lineage::update(Simple_date_time update_time, std::u8string const& current_uuid, std::ostream& out)
{
  // The row is added before the writing, so it stays in this object even if save throws.
  add(update_time, current_uuid);
  save(out);
}

void Lineage::add(Simple_date_time update_time, std::u8string const& current_uuid)
{
  oops::precondition(update_time.is_valid(), "update", "update_time.is_valid()");
  oops::precondition(!current_uuid.empty(), "update", "!current_uuid.empty()");
  if (ancestors_.empty()) throw std::runtime_error("Intern fejl: opdatering af slægtslinje uden stamfader");
  // written_ is left alone and now lags one row behind, which is what
  // update_fingerprint_protected_lineage looks for.
  ancestors_.push_back({update_time, current_uuid});
}

void Lineage::save(std::ostream& out) const
{
  if (ancestors_.empty()) throw std::runtime_error("Intern fejl: slægtslinje uden stamfader");
  csv::Writer writer(out, {u8"tid", u8"uuid"}, csv::danish_traits());
  for (auto const& ancestor : ancestors_) writer.put({ancestor.time.iso_u8string(), ancestor.uuid});
  if (!writer) throw std::runtime_error("Skrivefejl");
}

void Lineage::save_as(std::filesystem::path path) const
{
  internal::write_plain_file(path, [&](std::ostream& out) { save(out); });
}

int Lineage::compare(Lineage other) const
{
  // Only the common length is compared, time and uuid both. A,B,C against A,B gives 3, and the
  // other way round 2; A,B against A,C gives -1. The caller must hold a positive result against
  // the other's length to know which is the later.
  auto const n = std::min(ancestors_.size(), other.ancestors_.size());
  if (!std::equal(ancestors_.begin(), ancestors_.begin() + static_cast<long>(n), other.ancestors_.begin())) return -1;
  if (ancestors_.size() == other.ancestors_.size()) return 0;
  return static_cast<int>(ancestors_.size());
}

Lineage::Ancestor Lineage::root() const { return ancestors_.empty() ? Ancestor() : ancestors_.front(); }

// The result has no written_, so the first update after a read formats every row again.
Lineage get_fingerprint_protected_lineage(std::filesystem::path const& path)
{
  try {
    fingerprint_protected_ifile in(path, std::ios::binary, false);
    return Lineage(static_cast<std::istream&>(in));
  } catch (std::exception const& e) {
    std::string const message = composer() << "Fejl ved læsning af slægtslinjefil " << quoted_path(path) << ": "
                                           << e.what();
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
}

Lineage update_fingerprint_protected_lineage(Lineage lineage, Simple_date_time update_time,
                                             std::u8string const& current_uuid, std::filesystem::path const& path,
                                             File_commit* change)
{
  try {
    lineage.add(update_time, current_uuid);
    // This refers to the member itself, so it must not be used once a new Written is stored below.
    auto const& written = lineage.written_;
    auto const rows = lineage.ancestors_.size();
    std::string text;
    // With 40 rows written and one added, 40 + 1 == 41 and only the last is formatted. Had a row
    // also been added through update(), there would be 42, and the whole text is built again.
    if (written && written->rows + 1 == rows) {
      // The rows last written are this lineage's but the new one: only
      // that is written anew.
      std::ostringstream row;
      auto const& added = lineage.ancestors_.back();
      // The heading already stands at the top of the earlier text, so this writer is given none.
      csv::Writer(row, {}, csv::danish_traits()).put({added.time.iso_u8string(), added.uuid});
      text.reserve(written->text.size() + row.view().size());
      text.append(written->text).append(row.view());
    } else {
      std::ostringstream whole;
      lineage.save(whole);
      text = std::move(whole).str();
    }
    std::optional<std::pair<Known_file, std::string>> start;
    // A text of up to 4096 bytes never causes the old file to be read. A longer one is checked
    // against the disk even when written_ is set, since the file may have changed since.
    if (text.size() > largest_written_over) start = start_of(path, text);
    std::optional<fingerprint_protected_ofile> out;
    if (start) {
      auto& [old, bytes] = *start;
      // The kept digest already covers exactly these bytes and can be continued. Otherwise it is
      // rebuilt from the salt and then the bytes found.
      if (written && written->text == bytes)
        old.digest = written->digest;
      else
        old.digest.update(file_checksum_salt).update(bytes);
      out.emplace(path, old);
    } else {
      out.emplace(path, std::ios::binary | std::ios::trunc);
    }
    out->require_open("filen kunne ikke oprettes");
    // With 4900 bytes in place and a text of 4980, only the last 80 are written.
    auto const from = start ? start->second.size() : 0;
    out->write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    if (change)
      out->commit(*change);
    else
      out->commit();
    // Reached only when the commit did not throw, so a failed write is never remembered. The text
    // is moved away here and must not be used afterwards.
    lineage.written_ =
        std::make_shared<Lineage::Written const>(Lineage::Written{std::move(text), rows, out->written().digest});
    return lineage;
  } catch (std::exception const& e) {
    std::string const message = composer() << "Fejl ved skrivning af slægtslinje til filen " << quoted_path(path)
                                           << ": " << e.what();
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
}

}  // namespace quorix
