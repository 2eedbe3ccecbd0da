/*
 * Holds a book's master data as a map from label to text; typed getters parse the text at each
 * call and setters store text again. Data read from a stream is refused at once when it lacks a
 * name or has neither time stamp, while dates and stamps are parsed only when asked for. Missing
 * identities and a missing birth stamp are derived from other entries, and save() makes them
 * permanent before it writes. The functions for guarded files wrap the same reading and saving,
 * and turn a failure into a logged message with the path.
 */
#include "ravnbok_engine/metadata.hpp"

#include <climits>
#include <sstream>
#include <stdexcept>

#include "quorix/bounded_int.hpp"
#include "quorix/composer.hpp"
#include "quorix/key_value.hpp"
#include "quorix/logging.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/timestamp.hpp"
#include "quorix/u8string.hpp"
#include "quorix/uuid_generator.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/plain_output_file.hpp"

namespace quorix {


namespace {

// The flag getters compare with exactly this "ja", so the two must change together.
std::u8string flag_text(bool flag) { return flag ? u8"ja" : u8"nej"; }

// Reads a stamp, naming the label in a failure the way the caller asks.
Simple_date_time read_stamp(std::u8string const& text, std::string_view before_label, std::u8string const& label)
{
  try {
    return local_from_possibly_zulu_string(text);
  } catch (std::exception const& e) {
    // The caller's text brings the opening quote and the closing one is added here, as in
    // "metadata: 'Senest opdateret': intet tidsstempel".
    throw std::runtime_error(composer() << before_label << label << "': " << e.what());
  }
}

}  // namespace

Simple_date_time local_from_possibly_zulu_string(std::u8string_view text)
{
  if (text.empty()) throw std::runtime_error("intet tidsstempel");
  // "2021-05-01T10:00:00Z" loses its "Z", is parsed and then converted from UTC. Without the "Z"
  // the same digits are returned as they stand.
  bool const zulu = text.back() == u8'Z';
  auto const time = Simple_date_time(zulu ? text.substr(0, text.size() - 1) : text);
  if (time.empty()) throw std::runtime_error(composer() << "'" << std::u8string(text) << "' ikke valid tid");
  if (!zulu) return time;
  // Before 1970 a UTC stamp cannot be converted; refused as bad data here
  // rather than left to the converter's fatal precondition.
  auto const local = time.year() >= 1970 ? utc_to_local(time) : Simple_date_time();
  // Both a year before 1970 and a failed conversion arrive here as an empty time.
  if (local.empty())
    throw std::runtime_error(composer() << "'" << std::u8string(text) << "' kunne ikke konverteres til lokal tid");
  return local;
}

Metadata::Metadata(std::u8string const& book_name, Simple_date_time birth, Simple_date date_from, Simple_date date_to,
                   int file_layout_version, std::u8string const& ravnbok_version, bool closed, bool read_only,
                   bool debtor_accounting_used, Invoice_number next_invoice_number)
{
  // The stream constructor refuses a file without a book name, so a book created without one could
  // not be read back.
  oops::precondition(!book_name.empty(), "Metadata", "!book_name.empty()");
  oops::precondition(birth.is_valid(), "Metadata", "birth.is_valid()");
  oops::precondition(date_from.is_valid(), "Metadata", "date_from.is_valid()");
  oops::precondition(date_to.is_valid(), "Metadata", "date_to.is_valid()");
  set_book_name(book_name);
  set_date_from(date_from);
  set_date_to(date_to);
  set_file_layout_version(file_layout_version);
  set_ravnbok_version(ravnbok_version);
  set_closed_flag(closed);
  set_read_only_flag(read_only);
  set_debtor_accounting_usage(debtor_accounting_used);
  set_next_invoice_number(next_invoice_number);
  metadata_map[birth_uuid_label] = string_to_u8string(UUID_generator::generate());
  // Copies the entry set just above, so the order matters: a new book's current identity equals
  // its birth identity until a save with a valid time renews it.
  metadata_map[current_uuid_label] = metadata_map[birth_uuid_label];
  metadata_map[birth_timestamp_label] = birth.iso_u8string();
  metadata_map[last_update_label] = birth.iso_u8string();
  oops::postcondition(!metadata_map[last_update_label].empty(), "Metadata",
                      "!metadata_map[last_update_label].empty()");
}

Metadata::Metadata(std::istream& in)
{
  key_value::operator>>(in, metadata_map);
  if (get_book_name().empty()) throw std::runtime_error("metadata: intet regnskabsnavn");
  // One stamp is enough to load. get_birth() falls back on the last update, but not the reverse:
  // last_update() throws when only the birth stamp is there.
  if (get(birth_timestamp_label).empty() && get(last_update_label).empty())
    throw std::runtime_error("metadata: intet anvendeligt tidsstempel");
}

namespace {

// A plain copy the program wrote, read whole at once: a pipe put in its
// place is refused, not waited on.
std::istringstream open_plain(std::filesystem::path const& path)
{
  auto bytes = Regular_file::read_whole(path);
  if (!bytes) throw std::runtime_error("Kunne ikke åbne filen med stamdata for regnskabet");
  return std::istringstream(std::move(*bytes));
}

}  // namespace

Metadata::Metadata(std::filesystem::path const& path)
{
  // The data is parsed into a temporary first, and the assignment happens only when the checks
  // there have passed.
  auto in = open_plain(path);
  *this = Metadata(static_cast<std::istream&>(in));
}

// Getters read through this and not through operator[], which would add an empty entry for a
// missing label.
std::u8string Metadata::get(std::u8string const& label) const { return key_value::get(metadata_map, label); }

Simple_date Metadata::get_date_from() const { return Simple_date(get(date_from_label)); }
void Metadata::set_date_from(Simple_date date) { metadata_map[date_from_label] = date.iso_u8string(); }
Simple_date Metadata::get_date_to() const { return Simple_date(get(date_to_label)); }
void Metadata::set_date_to(Simple_date date) { metadata_map[date_to_label] = date.iso_u8string(); }

int Metadata::get_file_layout_version() const
{
  auto const version = read_leading_integer(as_string_view(get(file_layout_version_label)));
  // The number is read in a wider type, so the range is tested before the cast: 3000000000 does
  // not fit an int of 32 bits and gives 1.
  if (!version || *version < INT_MIN || *version > INT_MAX) return 1;
  return static_cast<int>(*version);
}

void Metadata::set_file_layout_version(int version)
{
  metadata_map[file_layout_version_label] = string_to_u8string(std::to_string(version));
}

Invoice_number Metadata::get_next_invoice_number() const { return Invoice_number(get(next_invoice_number_label)); }
void Metadata::set_next_invoice_number(Invoice_number number)
{
  metadata_map[next_invoice_number_label] = number.to_u8string();
}

// A missing entry or another spelling, such as "Ja", counts as false.
bool Metadata::get_closed_flag() const { return get(book_closed_label) == u8"ja"; }
void Metadata::set_closed_flag(bool closed) { metadata_map[book_closed_label] = flag_text(closed); }
bool Metadata::get_debtor_accounting_usage() const { return get(debtor_accounting_label) == u8"ja"; }
void Metadata::set_debtor_accounting_usage(bool used) { metadata_map[debtor_accounting_label] = flag_text(used); }
bool Metadata::get_read_only_flag() const { return get(read_only_label) == u8"ja"; }
void Metadata::set_read_only_flag(bool read_only) { metadata_map[read_only_label] = flag_text(read_only); }

Simple_date_time Metadata::last_update() const
{
  return read_stamp(get(last_update_label), "metadata: '", last_update_label);
}

Simple_date_time Metadata::get_birth() const
{
  auto const birth = get(birth_timestamp_label);
  // Only a missing birth stamp falls back on the last update; one that is present but unreadable
  // throws.
  if (birth.empty()) return last_update();
  return read_stamp(birth, "Metadata '", birth_timestamp_label);
}

std::u8string Metadata::get_birth_uuid() const
{
  auto const uuid = get(birth_uuid_label);
  if (!uuid.empty()) return uuid;
  if (get_book_name().empty())
    throw std::runtime_error(composer() << "metadata: " << book_name_label << " mangler");
  // The same name gives the same identity at each call, so nothing needs storing for it to be
  // stable. A rename before save() has stored "uuid1" gives another identity.
  return string_to_u8string(MD5Sum(as_string_view(get_book_name())).finalize());
}

std::u8string Metadata::get_current_uuid() const
{
  auto const uuid = get(current_uuid_label);
  // Falls back in steps: the current uuid, then the birth uuid, then the digest of the book name.
  return uuid.empty() ? get_birth_uuid() : uuid;
}

void Metadata::set_last_backup_time() { metadata_map[last_backup_label] = timestamp::u8::local(); }
void Metadata::set_last_backup_time(Simple_date_time time) { metadata_map[last_backup_label] = time.iso_u8string(); }
void Metadata::set_upload_timestamp() { metadata_map[upload_timestamp_label] = timestamp::u8::local(); }
void Metadata::set_upload_timestamp(Simple_date_time time)
{
  metadata_map[upload_timestamp_label] = time.iso_u8string();
}

void Metadata::save(std::ostream& out, Simple_date_time save_time)
{
  // Must come before the new current uuid is set only in the sense that it fixes the birth
  // identity from the name the book has now; later renames no longer affect it.
  if (get(birth_uuid_label).empty()) {
    oops::precondition(!get_book_name().empty(), "save", "!book_name.empty()");
    metadata_map[birth_uuid_label] = get_birth_uuid();
  }
  // Must run before "Senest opdateret" is overwritten below. With a last update of
  // 2019-03-01T12:00:00, no birth stamp and a save in 2024, the birth becomes the 2019 stamp; in
  // the other order it would become the save time.
  if (get(birth_timestamp_label).empty()) metadata_map[birth_timestamp_label] = last_update().iso_u8string();
  // An invalid time, such as the default one from save_no_uuid_update, keeps both the last update
  // and the current uuid. The gaps filled above are filled all the same.
  if (save_time.is_valid()) {
    metadata_map[last_update_label] = save_time.iso_u8string();
    metadata_map[current_uuid_label] = string_to_u8string(UUID_generator::generate());
  }
  key_value::operator<<(out, metadata_map);
}

void Metadata::save(std::filesystem::path const& path, Simple_date_time save_time)
{
  // The object is stamped while the stream is being written, so after a failed write it may
  // already carry the new time and uuid.
  internal::write_plain_file(path, [&](std::ostream& out) { save(out, save_time); });
}

void Metadata::log(logging::severity_level level) const
{
  logging::Log_object(level) << "book metadata, size " << metadata_map.size();
  for (auto const& [label, value] : metadata_map)
    logging::Log_object(level) << "metadata key \"" << label << "\" value \"" << value << '"';
  logging::Log_object(level) << "end metadata";
}

void Metadata::debug_log() const
{
  // The level is tested first to spare formatting every entry when debug logging is off.
  if (logging::log_level(logging::severity_level::debug)) log(logging::severity_level::debug);
}

Metadata get_fingerprint_protected_metadata(std::filesystem::path const& path)
{
  try {
    fingerprint_protected_ifile in(path, std::ios::binary, false);
    return Metadata(static_cast<std::istream&>(in));
  } catch (std::exception const& e) {
    std::string const message = composer()
                                << "Fejl ved læsning af metadata fil " << quoted_path(path) << ": " << e.what();
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
}

// The new uuid is made on the copy. A caller that drops the result keeps the old current uuid
// while the file holds the new one.
Metadata save_fingerprint_protected_metadata(Metadata metadata, std::filesystem::path const& path,
                                             Simple_date_time save_time, File_commit* change)
{
  try {
    fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
    out.require_open(composer() << "metadata: filen '" << path.native() << "' kunne ikke oprettes");
    // Stamping and writing come before the commit, whichever form of commit is used, so the value
    // returned is the one that was written.
    metadata.save(out, save_time);
    if (change)
      out.commit(*change);
    else
      out.commit();
    return metadata;
  } catch (std::exception const& e) {
    std::string const message = composer() << "Fejl ved skrivning af metadata til filen " << quoted_path(path) << ": "
                                           << e.what();
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
}

Metadata save_fingerprint_protected_metadata_no_uuid_update(Metadata metadata, std::filesystem::path const& path,
                                                            File_commit* change)
{
  // The default time is not valid, which is how save() knows to leave the identity and the last
  // update alone.
  return save_fingerprint_protected_metadata(std::move(metadata), path, Simple_date_time(), change);
}

}  // namespace quorix
