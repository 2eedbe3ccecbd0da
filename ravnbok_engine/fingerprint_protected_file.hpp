// Data files guarded by a ".checksum" sibling holding the salted MD5 of the
// file's bytes: a reading stream that refuses a file changed outside the
// program, and a writing stream that replaces file and sibling together, or
// neither. Nothing here repairs a file that fails its check.
#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "quorix/md5sum.hpp"
#include "quorix/memory_streambuf.hpp"
#include "ravnbok_engine/known_file.hpp"

namespace quorix {

class File_commit;

namespace file_fingerprint {

inline constexpr std::string_view ravnbok_salt = file_checksum_salt;

// The path with ".checksum" appended as text: "a.csv" gives "a.csv.checksum".
std::filesystem::path fingerprint_path(std::filesystem::path const& path);

// The fingerprint of the file as it is on disk; throws what file_checksum
// throws.
std::string get_fingerprint(std::filesystem::path const& path);

// Rewrites the sibling of an existing data file, replacing the old sibling
// only once the new one is safely on disk; std::runtime_error on failure.
void update_fingerprint_file(std::filesystem::path const& path);

// Whether the sibling holds the data file's fingerprint. A missing sibling
// gives accept_missing; never throws.
bool validate_fingerprint(std::filesystem::path const& path, bool accept_missing);

}  // namespace file_fingerprint

// Writes a data file and its sibling. What is written goes to a temporary
// file beside the data file, or, for a small file and the sibling, is held
// to be written over the old one; commit() puts both in place as one change,
// or hands both to a larger change. Until then, and whenever a step fails,
// the old data file and old sibling stay exactly as they were, a crash
// included.
class fingerprint_protected_ofile : public std::ostream {
public:
  // Output always starts an empty file (the truncating modes of the callers);
  // appending is not offered. The caller tests is_open().
  fingerprint_protected_ofile(std::filesystem::path path, unsigned int mode);
  // A new version of the file at path, which `old` describes (is_at()),
  // that begins with all its bytes: only what is written after them is
  // digested, and the change appends it to the file in place.
  fingerprint_protected_ofile(std::filesystem::path path, Known_file const& old);
  // Without a successful commit() the temporary file is removed and nothing
  // else changes.
  ~fingerprint_protected_ofile() override;
  fingerprint_protected_ofile(fingerprint_protected_ofile const&) = delete;
  fingerprint_protected_ofile& operator=(fingerprint_protected_ofile const&) = delete;

  bool is_open() const;
  // Throws the message when the file did not open, with the cause, such as
  // a full disk, when the system gave one.
  void require_open(std::string const& message) const;

  // Flushes and syncs the data, writes the sibling the same way, then puts
  // both in place as one change. Throws std::runtime_error with a Danish
  // text naming the file when any step fails; the old files are then kept.
  void commit();
  // The same, but the two new files go in place with the rest of `change`,
  // when it is committed.
  void commit(File_commit& change);

  std::filesystem::path const& path() const { return path_; }
  // After commit(): the new file, which a later version may begin with.
  Known_file const& written() const;

  class Buffer;

private:
  std::filesystem::path path_;
  std::unique_ptr<Buffer> buffer_;
  bool committed_ = false;
  int uncaught_at_start_;
  std::unique_ptr<Known_file> written_;
};

// Reads a data file checked against its sibling. The file is read from disk
// once: the stream gives exactly the bytes that are checked.
class fingerprint_protected_ifile : public std::istream {
public:
  // first: the whole file is read and checked before the stream gives a
  // byte. in_one_pass: the file is read in blocks, each digested on a second
  // thread while the reader works on it; the check is complete when the
  // reader meets the end, or at verify(), and nothing read may be used
  // before verify() has returned.
  enum class Check { first, in_one_pass };

  // Throws std::runtime_error "Konsistenscheck fejlede for filen" with the
  // path when the check fails, "filen kunne ikke åbnes" when the file then
  // does not open; in one pass, the failed check is thrown when it is
  // complete. A file or sibling that is a folder, a pipe or a device is
  // refused by name at once, unread (Regular_file).
  fingerprint_protected_ifile(std::filesystem::path path, unsigned int mode, bool accept_missing,
                              Check check = Check::first);
  ~fingerprint_protected_ifile() override;
  fingerprint_protected_ifile(fingerprint_protected_ifile const&) = delete;
  fingerprint_protected_ifile& operator=(fingerprint_protected_ifile const&) = delete;

  // Digests what the reader left unread and completes the check, throwing
  // what the constructor throws when it fails; again on every call. A
  // reader's own error is worth telling only once this has returned.
  void verify();

  // The file as read; once the check is complete.
  Known_file const& known() const;

  class Blocks;

private:
  std::unique_ptr<Memory_streambuf> bytes_;
  Blocks* blocks_ = nullptr;
  Known_file known_;
  bool checked_ = true;
};

}  // namespace quorix
