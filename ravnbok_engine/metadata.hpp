// A book's master data: labelled text values saying what the book is (name,
// period, flags, next invoice number), which versions wrote it, when it was
// made, saved, backed up and uploaded, and which identities it carries.
// Stored as the key/value file "stamdata.csv"; typed accessors convert.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "quorix/simple_date.hpp"
#include "quorix/simple_date_time.hpp"
#include "ravnbok_engine/invoice_number.hpp"

// Declared alone: the log's header is heavy, and the book's header, which
// every view includes, includes this one.
namespace quorix::logging {
enum class severity_level;
}

namespace quorix {

class File_commit;

class Metadata {
public:
  static inline std::u8string const book_name_label = u8"Regnskabsnavn";
  static inline std::u8string const date_from_label = u8"Startdato";
  static inline std::u8string const date_to_label = u8"Slutdato";
  static inline std::u8string const file_layout_version_label = u8"Filversion";
  static inline std::u8string const ravnbok_version_label = u8"Ravnbok-version";
  static inline std::u8string const next_invoice_number_label = u8"Næste fakturanummer";
  static inline std::u8string const book_closed_label = u8"Afsluttet";
  static inline std::u8string const debtor_accounting_label = u8"Debitorregnskab i brug";
  static inline std::u8string const read_only_label = u8"Skrivebeskyttet";
  static inline std::u8string const birth_timestamp_label = u8"Oprettet";
  static inline std::u8string const last_update_label = u8"Senest opdateret";
  static inline std::u8string const last_backup_label = u8"Senest sikkerhedskopieret";
  static inline std::u8string const birth_uuid_label = u8"uuid1";
  static inline std::u8string const current_uuid_label = u8"uuid2";
  static inline std::u8string const upload_uuid_label = u8"uuid3";
  // The identity ("uuid2") the book had when its last stamped backup was
  // written: a change in the second of the backup renews the identity but
  // not the time.
  static inline std::u8string const backup_uuid_label = u8"uuid4";
  static inline std::u8string const upload_timestamp_label = u8"Fjernkopieret";
  static inline std::u8string const upload_version_label = u8"fjernkopiversion";
  static inline std::u8string const filename_label = u8"filnavn";
  static inline std::u8string const deprecated_generation_label = u8"generation";
  static inline std::u8string const deprecated_upload_generation_label = u8"fjernkopi generation";

  Metadata() = default;
  // A new book: both uuids one new random uuid, both stamps the birth time.
  Metadata(std::u8string const& book_name, Simple_date_time birth, Simple_date date_from, Simple_date date_to,
           int file_layout_version, std::u8string const& ravnbok_version, bool closed, bool read_only,
           bool debtor_accounting_used, Invoice_number next_invoice_number);
  // Refuses a file without a book name or without both time stamps.
  explicit Metadata(std::istream& in);
  // A plain copy, read without any checksum.
  explicit Metadata(std::filesystem::path const& path);

  // Empty when the label is absent.
  std::u8string get(std::u8string const& label) const;

  std::u8string get_book_name() const { return get(book_name_label); }
  void set_book_name(std::u8string const& name) { metadata_map[book_name_label] = name; }
  // Both throw Simple_date::bad_date when the date is missing or unreadable.
  Simple_date get_date_from() const;
  void set_date_from(Simple_date date);
  Simple_date get_date_to() const;
  void set_date_to(Simple_date date);
  // 1 when missing or not a number.
  int get_file_layout_version() const;
  void set_file_layout_version(int version);
  std::u8string get_ravnbok_version() const { return get(ravnbok_version_label); }
  void set_ravnbok_version(std::u8string const& version) { metadata_map[ravnbok_version_label] = version; }
  Invoice_number get_next_invoice_number() const;
  void set_next_invoice_number(Invoice_number number);
  // Flags are true only for exactly "ja".
  bool get_closed_flag() const;
  void set_closed_flag(bool closed);
  bool get_debtor_accounting_usage() const;
  void set_debtor_accounting_usage(bool used);
  bool get_read_only_flag() const;
  void set_read_only_flag(bool read_only);

  // The stamps read in local time or, with a trailing "Z", in UTC.
  Simple_date_time last_update() const;
  std::u8string get_last_update_time_string() const { return get(last_update_label); }
  Simple_date_time get_birth() const;
  // Without "uuid1", the MD5 of the book name: old books keep one identity.
  std::u8string get_birth_uuid() const;
  std::u8string get_current_uuid() const;

  void set_last_backup_time();
  void set_last_backup_time(Simple_date_time time);
  std::u8string get_last_backup_time_string() const { return get(last_backup_label); }
  void set_backed_up_uuid(std::u8string const& uuid) { metadata_map[backup_uuid_label] = uuid; }
  std::u8string get_backed_up_uuid() const { return get(backup_uuid_label); }
  void set_upload_timestamp();
  void set_upload_timestamp(Simple_date_time time);
  void clear_upload_timestamp() { metadata_map[upload_timestamp_label].clear(); }
  std::u8string get_upload_timestamp() const { return get(upload_timestamp_label); }
  void set_upload_uuid(std::u8string const& uuid) { metadata_map[upload_uuid_label] = uuid; }
  std::u8string get_upload_uuid() const { return get(upload_uuid_label); }
  void clear_upload_uuid() { metadata_map.erase(upload_uuid_label); }
  void set_upload_version(std::u8string const& version) { metadata_map[upload_version_label] = version; }
  std::u8string get_upload_version() const { return get(upload_version_label); }
  void set_filename(std::u8string const& name) { metadata_map[filename_label] = name; }
  std::u8string get_filename() const { return get(filename_label); }
  void set_upload_filename(std::u8string const& name) { set_filename(name); }
  std::u8string get_upload_filename() const { return get_filename(); }

  bool is_empty() const { return get_book_name().empty(); }

  // Fills a missing birth uuid and birth stamp; a valid save time also
  // becomes "Senest opdateret" with a new current uuid. The stamps stay in
  // the object.
  void save(std::ostream& out, Simple_date_time save_time);
  // A plain copy without checksum; throws std::runtime_error when the file
  // cannot be written.
  void save(std::filesystem::path const& path, Simple_date_time save_time);
  void save_no_uuid_update(std::filesystem::path const& path) { save(path, Simple_date_time()); }

  void log(logging::severity_level level) const;
  void debug_log() const;

  std::map<std::u8string, std::u8string> metadata_map;
};

Metadata get_fingerprint_protected_metadata(std::filesystem::path const& path);
// Saves a copy and returns it stamped; the caller's own value changes only
// by taking the result. With a change, the file goes in with the change.
Metadata save_fingerprint_protected_metadata(Metadata metadata, std::filesystem::path const& path,
                                             Simple_date_time save_time, File_commit* change = nullptr);
Metadata save_fingerprint_protected_metadata_no_uuid_update(Metadata metadata, std::filesystem::path const& path,
                                                            File_commit* change = nullptr);

// Reads a master-data time stamp: YYYY-MM-DDTHH:MM:SS in local time, or the
// same followed by "Z" in UTC, which is converted to local time. Every reader
// of a master-data stamp uses it, so that no stamp in the older UTC form can
// stop what depends on it (the backup rule above all).
Simple_date_time local_from_possibly_zulu_string(std::u8string_view text);

}  // namespace quorix
