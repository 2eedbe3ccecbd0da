/*
 * Restores the files and folders of a ustar archive below a destination folder. unpack() opens the
 * archive, lets position_at_tar_header() find the first header and calls extract_file() until that
 * meets the end block. The stream position is the state they share: each entry must leave it
 * exactly at the next header, so data, padding and any extra block have to be consumed in that
 * order. A name goes through relative_target() and make_folders() before a file is opened.
 * Failures travel as exceptions, and unpack() adds the archive's name to them.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/internal/unique_fd.hpp"
#include "quorix/internal/ustar_file_header.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/tar.hpp"
#include "quorix/u8path.hpp"
#include "quorix/user_cancel.hpp"

namespace quorix::tar {
namespace {

namespace fs = std::filesystem;
using logging::Log_debug;
using logging::Log_error;
using logging::Log_info;

constexpr std::streamsize probe_bytes = 2048;
constexpr std::size_t copy_buffer_bytes = 32768;

std::runtime_error error(composer const& text) { return std::runtime_error(text.to_string()); }

// A block of any other length is never taken for an end block, even when it is all NUL.
bool is_512_null_bytes(std::span<char const> block)
{
  return block.size() == 512 && std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

std::string erase_from_first_null(std::string text)
{
  if (auto const null = text.find('\0'); null != std::string::npos) text.erase(null);
  return text;
}

// Taking the array by reference keeps its width N, so a field filled to the last byte without a
// NUL is still read within its bounds.
template <std::size_t N>
std::string field_text(char const (&field)[N])
{
  return erase_from_first_null(std::string(field, N));
}

std::int64_t decode_size(ustar_file_header const& header)
{
  // The size is octal text: "1750" grows as 1, 15, 125, 1000. Reading stops at the first character
  // that is no octal digit, such as a closing space, and a field without digits gives 0.
  std::int64_t size = 0;
  for (char c : field_text(header.size)) {
    if (c < '0' || c > '7') break;
    size = size * 8 + (c - '0');
  }
  return size;
}

// Leaves the stream at the first header: behind a preamble when there is one.
void position_at_tar_header(std::istream& in)
{
  std::string probe(probe_bytes, '\0');
  in.read(probe.data(), probe_bytes);
  auto const count = static_cast<std::size_t>(in.gcount());
  // An empty file leaves the stream failed, so the header read in extract_file() gets nothing and
  // reports that this is no archive.
  if (count == 0) return;
  probe.resize(count);
  // The signature stands 257 bytes into a header. Behind a 128-byte preamble it is found at 385,
  // which gives 128; without one, at 257, which gives 0. Starting the search at 257 keeps the
  // difference from going negative. When nothing is found the stream goes to 0, and extract_file()
  // judges the block there.
  auto const magic = probe.find("ustar", 257);
  std::streamoff const first_header = magic == std::string::npos ? 0 : static_cast<std::streamoff>(magic - 257);
  // A file shorter than the probe has set the fail bit, and seekg would then do nothing.
  in.clear();
  in.seekg(first_header);
}

// Entries come from archives the user picks: a name may only ever lead to a
// place inside the destination.
std::runtime_error refused_name(std::string const& name)
{
  return error(composer() << "Ugyldigt filnavn i arkivet: \"" << name << '"');
}

fs::path relative_target(std::string const& name)
{
  auto const refuse = [&] { return refused_name(name); };
  auto const path = u8path(name);
  // Appending a path with a root to the destination would replace the destination, so such names
  // are refused.
  if (path.has_root_name() || path.has_root_directory()) throw refuse();
  // Any ".." is refused before normalizing, even in "a/../b", which would stay inside.
  for (auto const& part : path)
    if (part == "..") throw refuse();
  auto normal = path.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..") throw refuse();
  // A trailing slash leaves an empty last part; dropping it turns "a/b/" into "a/b".
  if (!normal.empty() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

// Creates the missing folders on the way from the destination down; a link
// met on the way is never followed.
void make_folders(fs::path const& destination, fs::path const& relative, std::string const& name)
{
  // Goes down one level at a time and tests each level before creating it. Folders that already
  // exist are kept. The destination itself must exist, because create_directory makes no parents.
  fs::path folder = destination;
  for (auto const& part : relative) {
    if (part.empty() || part == ".") continue;
    folder /= part;
    if (fs::is_symlink(fs::symlink_status(folder)))
      throw refused_name(name);
    fs::create_directory(folder);
  }
}

void skip_bytes(std::istream& in, std::streamsize count, char const* short_text)
{
  // The count may not exceed these 512 bytes; the caller passes a padding of 0 to 511. A count of
  // 0 reads nothing and succeeds.
  std::array<char, 512> scratch;
  in.read(scratch.data(), count);
  if (in.gcount() < count) throw std::runtime_error(short_text);
}

void copy_data(std::istream& in, fs::path const& target, std::int64_t size, std::atomic<bool> const* cancel)
{
  auto const cannot_create = [&] {
    return error(composer() << "Kunne ikke oprette filen " << quoted_path(target));
  };
  auto const write_failed = [&] {
    return error(composer() << "Fejl ved skrivning af filen " << quoted_path(target));
  };
  // O_NOFOLLOW: an existing link at the target is not written through.
  unique_fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  // The open can also succeed on something that is no regular file, so the type is checked on the
  // opened descriptor before a byte is written.
  struct stat status {};
  if (!out.valid() || ::fstat(out.get(), &status) != 0 || !S_ISREG(status.st_mode)) throw cannot_create();
  Log_debug() << "extract file: " << quoted_path(target) << " created; now extracting";

  std::vector<char> buffer(copy_buffer_bytes);
  // An entry of size 0 skips the loop but has already been created as an empty file. When a stop
  // or an error ends the loop, the part written so far stays on disk.
  for (std::int64_t remaining = size; remaining > 0;) {
    check_cancel(cancel);
    auto const wanted = static_cast<std::streamsize>(std::min<std::int64_t>(remaining, buffer.size()));
    in.read(buffer.data(), wanted);
    if (in.gcount() < wanted) throw std::runtime_error("Fil for kort");
    if (!out.write_all(buffer.data(), static_cast<std::size_t>(wanted))) throw write_failed();
    remaining -= wanted;
  }
  // The system may report a failed write only at the close, so its result counts too.
  if (!out.close()) throw write_failed();
}

// Some writers put a whole NUL block behind a file that needs no padding;
// it is skipped when at least one more block follows it.
void skip_extra_padding_block(std::istream& in)
{
  auto const noted = in.tellg();
  Log_debug() << "tar extract file rollback position " << static_cast<std::streamoff>(noted);
  // Two blocks are needed for the decision. A NUL block with nothing behind it is the end block
  // and must stay for extract_file(); one with another block behind it is padding.
  std::array<char, 1024> ahead;
  in.read(ahead.data(), ahead.size());
  bool const extra_padding = in.gcount() == static_cast<std::streamsize>(ahead.size()) &&
                             is_512_null_bytes(std::span<char const>(ahead.data(), 512));
  // With fewer than 1024 bytes left the read sets the end and fail bits, which would block the
  // return to the noted position.
  in.clear();
  in.seekg(noted);
  auto const now = in.tellg();
  Log_debug() << "rollback performed, position is now " << static_cast<std::streamoff>(now);
  if (now != noted) {
    Log_error() << "rollback failed!, expected position " << static_cast<std::streamoff>(noted) << ", position is "
                << static_cast<std::streamoff>(now);
    throw std::runtime_error("Intern fejl: rollback fejlede");
  }
  if (extra_padding) {
    Log_info() << "Skipping incorrect padding size " << 512;
    in.seekg(512, std::ios::cur);
  } else {
    Log_info() << "Did not find incorrect padding";
  }
}

// Extracts one entry; false at the end block. A first block that is no
// entry at all means the file is no archive.
bool extract_file(std::istream& in, fs::path const& destination, std::atomic<bool> const* cancel, bool first)
{
  auto const position = static_cast<std::streamoff>(in.tellg());
  Log_debug() << "tar extract file, position " << position;
  check_cancel(cancel);
  ustar_file_header header;
  auto const block = header.as_writable_byte_span();
  in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
  // Running out of data here is an error even after complete entries, since an archive must close
  // with its end block. `first` only decides which exception is thrown.
  if (in.gcount() < static_cast<std::streamsize>(block.size())) {
    if (in.bad()) throw std::runtime_error("Læsefejl");
    Log_error() << "tar extract file: expected to read tar header at position " << position << ", but read only "
                << static_cast<long long>(in.gcount()) << " bytes";
    if (first) throw not_an_archive("Formatfejl");
    throw std::runtime_error("Formatfejl");
  }

  // This comes before the signature check, which a NUL block would fail.
  if (is_512_null_bytes(std::span<char const>(reinterpret_cast<char const*>(block.data()), block.size()))) {
    Log_debug() << "extract file: appears to be end of archive";
    auto const behind = static_cast<std::streamoff>(in.tellg());
    // The end block must be the last thing in the file; a single byte behind it is an error.
    std::array<char, 512> rest;
    in.read(rest.data(), rest.size());
    if (in.gcount() > 0)
      throw error(composer() << "Formatfejl: data efter slutmarkør, position " << behind);
    return false;
  }

  check_cancel(cancel);
  Log_debug() << "extract file: check ustar signature";
  auto const magic = field_text(header.magic);
  // The form with a trailing space is the one GNU tar writes.
  if (magic != "ustar" && magic != "ustar ") {
    // The bytes of a file that is no archive mean nothing to the user.
    Log_error() << "tar extract file: unexpected signature \"" << magic << "\" at position " << position;
    if (first) throw not_an_archive("Ikke korrekt arkivformat");
    throw std::runtime_error("Ikke korrekt arkivformat, uventet ustar signatur");
  }

  Log_debug() << "extract file: verify checksum";
  // Checked before the name, type and size are used, so a damaged header creates nothing.
  if (!header.verify_checksum()) throw std::runtime_error("Checksumfejl");

  Log_debug() << "extract file: extract file name";
  auto const prefix = field_text(header.prefix);
  auto const tail = field_text(header.name);
  Log_debug() << "extract file: file name ex tail \"" << prefix << '"';
  Log_debug() << "extract file: tail \"" << tail << '"';
  // Long names are split over two fields: prefix "a/b" and name "c.txt" give "a/b/c.txt".
  std::string name = prefix.empty() ? tail : prefix + "/" + tail;
  Log_debug() << "extract file: resulting file name \"" << name << '"';
  // Backslashes become separators before the name is judged, so that "..\x" is refused by
  // relative_target() just as "../x" is.
  std::replace(name.begin(), name.end(), '\\', '/');
  Log_debug() << "file name normalized to \"" << name << '"';
  // name.back() below needs at least one character.
  if (name.empty()) throw std::runtime_error("Tomt filnavn");

  // A trailing slash marks a folder even when the type says regular file. Types '\0' and '7' are
  // extracted like '0'.
  bool const folder = header.typeflag == '5' || name.back() == '/';
  // Only files and folders are made: links, devices and extension records
  // are refused, whatever their data.
  if (!folder && header.typeflag != '0' && header.typeflag != '\0' && header.typeflag != '7')
    throw error(composer() << "Ikke understøttet indgang i arkivet: \"" << name << '"');

  Log_debug() << "extract file: get size";
  auto const size = decode_size(header);
  Log_debug() << "extract file: size is " << size;
  check_cancel(cancel);

  if (folder) {
    Log_debug() << "extract file: creating directory";
    // No data is read for a folder, so a size other than 0 would put the next header in the wrong
    // place.
    if (size != 0) throw error(composer() << "unexpected file size for directory: " << size);
    // The entry "./" stands for the destination itself: both characters go, and nothing is left to
    // create.
    if (name.ends_with('/')) name.pop_back();
    if (name.ends_with('.')) name.pop_back();
    if (!name.empty()) make_folders(destination, relative_target(name), name);
    Log_debug() << "extract file: done creating directory";
  } else {
    Log_debug() << "extract file: creating file";
    // The name is judged before any folder is made for it.
    auto const relative = relative_target(name);
    make_folders(destination, relative.parent_path(), name);
    copy_data(in, destination / relative, size, cancel);

    // Data is filled up to whole blocks: 1000 bytes leave 488 in the last block and need 24 more.
    // The outer remainder turns 512 into 0 for a size that already fits.
    auto const padding_size = static_cast<std::streamsize>((512 - size % 512) % 512);
    oops::consistency_check(0 <= padding_size && padding_size < 512, "extract_file",
                            "0 <= padding_size && padding_size < 512");
    Log_debug() << "extract file: skip padding " << static_cast<long long>(padding_size) << " bytes";
    skip_bytes(in, padding_size, "Fil for kort - ukomplet padding");
    if (size > 0 && size % 512 == 0) skip_extra_padding_block(in);
  }
  Log_debug() << "extract file done";
  return true;
}

}  // namespace

void unpack(std::filesystem::path const& destination, std::filesystem::path const& archive_file,
            std::atomic<bool> const* cancel)
{
  Log_debug() << "tar::unpack archive " << archive_file;
  check_cancel(cancel);
  Regular_file_stream in(archive_file);
  // Tested outside the try, so this message is not wrapped in a second one that names the file
  // again.
  if (!in) throw error(composer() << "Filen " << quoted_path(archive_file) << " kan ikke læses");
  try {
    position_at_tar_header(in);
    // The work is done in the condition; `first` is true for the first block alone.
    for (bool first = true; extract_file(in, destination, cancel, first); first = false) {
    }
  } catch (user_cancel const&) {
    // A stop, wherever it lands, stays one: the close that asked for it
    // tells nothing.
    Log_debug() << "tar::unpack stopped, archive " << archive_file;
    throw;
  } catch (not_an_archive const& e) {
    // This handler must stand before the one for std::exception, which would also match and lose
    // the distinction between another kind of file and a damaged archive.
    Log_error() << "tar::unpack, file " << quoted_path(archive_file) << ": " << e.what();
    throw not_an_archive(composer() << "Filen " << quoted_path(archive_file) << " er ikke et arkiv");
  } catch (std::exception const& e) {
    Log_error() << "tar::unpack, file " << quoted_path(archive_file) << ": " << e.what();
    // The inner text is appended, so short messages such as "Checksumfejl" need not name the
    // archive themselves.
    throw error(composer() << "Fejl under behandling af filen " << quoted_path(archive_file) << ": " << e.what());
  }
  Log_debug() << "tar::unpack done, archive " << archive_file;
}

}  // namespace quorix::tar
