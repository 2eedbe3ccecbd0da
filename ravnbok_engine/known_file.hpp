// A data file as this process last read or wrote it whole: which file it is
// on disk and the digest of the salt and all its bytes, not finished. A new
// version that only adds bytes at the end is written by appending them in
// place and digesting only them (fingerprint_protected_file.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sys/stat.h>

#include "quorix/md5sum.hpp"

namespace quorix {

struct Known_file {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  MD5Sum digest;

  // Whether the path names this file, unchanged since.
  bool is_at(std::filesystem::path const& path) const;
  // Takes the identity (all but the digest) from the file's status.
  void set_identity(struct stat const& status);
  // Once a change wrote to it in place: false when the path no longer names
  // this file at its size, else its new time of change is taken.
  bool take_times_from(std::filesystem::path const& path);
};

// Of ordered records that gain new ones after those written: the first
// record after the rows written, when the last written is still there with
// as many records before it as rows were written; else none, and the file
// is to be written whole.
template <typename Records>
std::optional<typename Records::const_iterator> after_rows_written(Records const& records,
                                                                   typename Records::key_type const& last,
                                                                   std::size_t rows)
{
  auto const found = records.find(last);
  if (found == records.end()) return std::nullopt;
  auto const after = std::next(found);
  if (static_cast<std::size_t>(std::distance(records.begin(), after)) != rows) return std::nullopt;
  return after;
}

}  // namespace quorix
