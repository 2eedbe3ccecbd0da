// A book's history of identities: every uuid the book has carried with the
// time it got it, oldest (the birth) first. Two lineages tell whether two
// copies of a book are the same state, an earlier and a later state, or have
// branched. Stored as "slægtslinje.csv".
#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "quorix/md5sum.hpp"
#include "quorix/simple_date_time.hpp"
#include "ravnbok_engine/metadata.hpp"

namespace quorix {

class Lineage {
public:
  struct Ancestor {
    Simple_date_time time;  // local time
    std::u8string uuid;
    friend bool operator==(Ancestor const&, Ancestor const&) = default;
  };

  Lineage() = default;
  Lineage(Simple_date_time birth, std::u8string const& birth_uuid);
  // The lineage of a new book, or of a book folder without a lineage file.
  explicit Lineage(Metadata const& metadata);
  // Stamps must be local times; the first line is skipped unread.
  explicit Lineage(std::istream& in);
  // A plain copy, read without any checksum.
  explicit Lineage(std::filesystem::path const& path);

  // Appends the ancestor and writes the whole lineage.
  void update(Simple_date_time update_time, std::u8string const& current_uuid, std::ostream& out);
  void save(std::ostream& out) const;
  // A plain copy without checksum; throws std::runtime_error when the file
  // cannot be written.
  void save_as(std::filesystem::path path) const;

  // -1 when the two have branched, 0 when they are equal, else this
  // lineage's length: one is an earlier state of the other.
  int compare(Lineage other) const;
  // An empty ancestor for an empty lineage.
  Ancestor root() const;
  std::u8string birth_uuid() const { return root().uuid; }

private:
  friend Lineage update_fingerprint_protected_lineage(Lineage, Simple_date_time, std::u8string const&,
                                                      std::filesystem::path const&, File_commit*);

  // Appends the ancestor.
  void add(Simple_date_time update_time, std::u8string const& current_uuid);

  // The bytes last written to the guarded file, the rows they hold and
  // their digest, not finished: a later version that begins with them
  // writes and digests only its new row. Shared by the copies.
  struct Written {
    std::string text;
    std::size_t rows = 0;
    MD5Sum digest;
  };

  std::vector<Ancestor> ancestors_;
  std::shared_ptr<Written const> written_;
};

Lineage get_fingerprint_protected_lineage(std::filesystem::path const& path);
// Appends to a copy and writes it, with the change when one is given; the
// caller takes the result.
Lineage update_fingerprint_protected_lineage(Lineage lineage, Simple_date_time update_time,
                                             std::u8string const& current_uuid, std::filesystem::path const& path,
                                             File_commit* change = nullptr);

}  // namespace quorix
