#include "quorix/tar.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/internal/unique_fd.hpp"
#include "quorix/internal/ustar_file_header.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/user_cancel.hpp"

namespace quorix::tar {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t copy_buffer_bytes = 65536;
constexpr std::uintmax_t largest_entry_size = 8589934591;  // 11 octal digits
constexpr std::array<char, 512> null_block{};

void copy_with_null_terminator(std::string_view text, std::span<char> field)
{
  if (text.size() >= field.size()) throw std::range_error("copy_with_null_terminator");
  text.copy(field.data(), text.size());
  field[text.size()] = '\0';
}

// The path relative to the base folder, in generic form with a "/" after a
// folder. Links are refused before names are made, so resolving here only
// lines up the parent folders with the base; a name that still climbs out
// is refused rather than written as an entry no restore would accept.
std::u8string entry_name(fs::path const& path, fs::path const& base_folder, bool folder)
{
  auto const relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(base_folder));
  if (relative.empty() || *relative.begin() == "..")
    throw std::runtime_error(
        (composer() << "Intern fejl: " << quoted_path(path) << " ligger uden for " << quoted_path(base_folder))
            .to_string());
  auto name = relative.generic_u8string();
  if (folder) name += u8'/';
  return name;
}

ustar_file_header make_header(fs::path const& path, fs::path const& base_folder, bool folder,
                              std::uintmax_t size)
{
  ustar_file_header header{};
  std::memcpy(header.mode, folder ? ustar_file_header::directory_file_mode : ustar_file_header::regular_file_mode,
              sizeof header.mode);
  header.space_fill_checksum_field();
  header.typeflag = folder ? '5' : '0';
  std::memcpy(header.magic, "ustar", 6);
  std::memcpy(header.version, "00", 2);

  auto const name = entry_name(path, base_folder, folder);
  logging::Log_debug() << "ustar_file_header \"" << name << "\", bytes: " << name.size();
  // A name the program gives always fits; one that does not was put in the
  // folder by someone else, who is told which it is and what to do.
  if (name.size() > max_tar_filename_bytes()) {
    logging::Log_error() << "ustar_file_header: filename too long \"" << name << "\", " << name.size() << " bytes";
    throw std::runtime_error((composer() << (folder ? "Folderen " : "Filen ") << quoted_path(path)
                                         << " har et for langt navn til at komme med i sikkerhedskopien (højst "
                                         << max_tar_filename_bytes() << " byte med de foldere, den ligger i).\n"
                                         << "Giv den et kortere navn, eller flyt den ud af folderen, og prøv igen")
                                 .to_string());
  }
  copy_with_null_terminator(as_string_view(name), header.name);

  if (folder) size = 0;
  if (size > largest_entry_size)
    throw std::runtime_error((composer() << "Filen er for stor: " << quoted_path(path)).to_string());
  for (int i = 10; i >= 0; --i, size >>= 3) header.size[i] = static_cast<char>('0' + (size & 7));
  header.size[11] = '\0';

  header.set_checksum();
  return header;
}

void write_header(std::ostream& out, ustar_file_header const& header)
{
  auto const bytes = header.as_byte_span();
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies exactly the size the header states. A file that shrinks or grows
// while it is copied fails, instead of leaving an archive whose entries no
// longer line up. The bytes are read from `source`, the file itself unless
// another stands in for it.
void internal_add_file(std::ostream& out, fs::path const& file, fs::path const& base_folder,
                       std::atomic<bool> const* cancel, fs::path const& source)
{
  auto const open_failed = [&] {
    return std::runtime_error((composer() << "Kunne ikke åbne filen " << quoted_path(file)).to_string());
  };
  auto const add_failed = [&] {
    return std::runtime_error((composer() << "Fejl under tilføjelse af filen " << quoted_path(file) << " til arkiv")
                                  .to_string());
  };
  auto const read_failed = [&] {
    return std::runtime_error((composer() << "Fejl under læsning af filen " << quoted_path(file)).to_string());
  };

  // O_NONBLOCK keeps a FIFO from blocking the open; it means nothing for a
  // regular file.
  unique_fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!in.valid() || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) throw open_failed();
  auto const size = static_cast<std::uintmax_t>(status.st_size);

  write_header(out, make_header(file, base_folder, false, size));
  if (!out) throw add_failed();

  // No larger than the file: most files of a book are small.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uintmax_t>(size + 1, copy_buffer_bytes)));
  std::uintmax_t remaining = size;
  for (;;) {
    check_cancel(cancel);
    // Once the stated size is copied, one more byte would mean the file grew.
    std::size_t const wanted = remaining == 0 ? 1 : static_cast<std::size_t>(std::min<std::uintmax_t>(remaining, buffer.size()));
    ssize_t const n = in.read_some(buffer.data(), wanted);
    if (n < 0) throw read_failed();
    if (remaining == 0) {
      if (n != 0) throw read_failed();
      break;
    }
    if (n == 0) throw read_failed();
    remaining -= static_cast<std::uintmax_t>(n);
    out.write(buffer.data(), n);
    if (remaining == 0) {
      auto const null_padding_size = static_cast<std::streamsize>((512 - size % 512) % 512);
      oops::consistency_check(0 <= null_padding_size && null_padding_size < 512, "internal_add_file",
                              "0 <= null_padding_size && null_padding_size < 512");
      out.write(null_block.data(), null_padding_size);
    }
    if (!out) throw add_failed();
    out.flush();
    if (!out) throw add_failed();
  }
}

void write_folder_header(std::ostream& out, fs::path const& folder, fs::path const& base_folder)
{
  auto const add_failed = [&] {
    return std::runtime_error(
        (composer() << "Fejl under tilføjelse af folder " << quoted_path(folder) << " til arkiv").to_string());
  };
  // A link to a folder is not followed: it could pull in files from
  // anywhere.
  if (!fs::is_directory(fs::symlink_status(folder))) throw add_failed();
  write_header(out, make_header(folder, base_folder, true, 0));
  if (!out) throw add_failed();
  out.flush();
  if (!out) throw add_failed();
}

// Left out, the entry would make an archive that restores to less than the
// folder held, while the backup reported success.
[[noreturn]] void refuse_entry(fs::directory_entry const& entry, fs::file_status status)
{
  composer message;
  if (fs::is_symlink(status))
    message << quoted_path(entry.path())
            << " er en genvej (et symbolsk link) og ikke selv en fil eller en folder, så den kan ikke komme med i "
               "sikkerhedskopien.\nLæg filen eller folderen, som genvejen peger på, i stedet for genvejen, og prøv "
               "igen";
  else
    message << quoted_path(entry.path())
            << " er hverken en almindelig fil eller en folder, så den kan ikke komme med i sikkerhedskopien.\n"
               "Fjern den fra folderen, og prøv igen";
  logging::Log_error() << "tar: refusing " << entry.path() << ", neither a file nor a folder";
  throw std::runtime_error(message.to_string());
}

}  // namespace

bool name_tarable(std::filesystem::path path) { return path.generic_u8string().size() <= max_tar_filename_bytes(); }

archive::archive(std::filesystem::path const& archive_file, std::filesystem::path const& base_folder,
                 std::atomic<bool> const* cancel, std::string_view preamble)
    : archive_file_(archive_file),
      base_folder_(base_folder),
      cancel_(cancel),
      preamble_(preamble),
      file_(std::in_place, archive_file, std::ios::binary | std::ios::out | std::ios::trunc),
      out_(&*file_)
{
  try {
    check_cancel(cancel_);
    if (!file_->is_open())
      throw std::runtime_error((composer() << "Kunne ikke oprette filen " << quoted_path(archive_file_)).to_string());
    write_preamble();
  } catch (...) {
    // No destructor runs for a failed constructor: remove the file made.
    if (file_->is_open()) {
      file_->close();
      std::error_code ignored;
      fs::remove(archive_file_, ignored);
    }
    throw;
  }
}

archive::archive(std::ostream& out, std::filesystem::path const& archive_file, std::filesystem::path const& base_folder,
                 std::atomic<bool> const* cancel, std::string_view preamble)
    : archive_file_(archive_file), base_folder_(base_folder), cancel_(cancel), preamble_(preamble), out_(&out)
{
  check_cancel(cancel_);
  write_preamble();
}

void archive::write_preamble()
{
  if (preamble_.empty()) return;
  std::string text = "128\n" + preamble_ + "\nRemove first 128 bytes to get a standard tar file\n";
  if (text.size() > 127) throw std::runtime_error("noise too long");
  text.resize(127, ' ');
  text += '\n';
  out_->write(text.data(), static_cast<std::streamsize>(text.size()));
}

archive::~archive()
{
  if (committed_ || !file_) return;
  try {
    logging::Log_debug() << "tar::archive closing uncommitted file";
    file_->close();
    logging::Log_debug() << "tar::archive deleting uncommitted file";
    std::error_code ignored;
    fs::remove(archive_file_, ignored);
    logging::Log_debug() << "tar::archive delete uncommitted file done";
  } catch (...) {
  }
}

void archive::add_file(std::filesystem::path const& file, std::atomic<bool> const* cancel)
{
  internal_add_file(*out_, file, base_folder_, cancel, file);
}

void archive::add_directory(std::filesystem::path const& folder, bool recursive, std::atomic<bool> const* cancel,
                            Source const& source)
{
  check_cancel(cancel);
  write_folder_header(*out_, folder, base_folder_);
  add_directory_entries(folder, recursive, cancel, source);
}

void archive::add_directory_entries(std::filesystem::path const& folder, bool recursive,
                                    std::atomic<bool> const* cancel, Source const& source)
{
  for (auto const& entry : fs::directory_iterator(folder)) {
    check_cancel(cancel);
    auto const status = entry.symlink_status();
    if (fs::is_regular_file(status)) {
      auto const from = source ? source(entry.path()) : entry.path();
      if (!from.empty()) internal_add_file(*out_, entry.path(), base_folder_, cancel, from);
    } else if (fs::is_directory(status)) {
      if (recursive) add_directory(entry.path(), true, cancel, source);
    } else {
      refuse_entry(entry, status);
    }
  }
}

void archive::commit()
{
  if (committed_) return;
  auto const failed = [&] {
    return std::runtime_error(
        (composer() << "Fejl under behandling af filen " << quoted_path(archive_file_)).to_string());
  };
  logging::Log_debug() << "tar::archive::commit write terminator";
  out_->write(null_block.data(), null_block.size());
  if (!*out_) throw failed();
  if (file_) {
    logging::Log_debug() << "tar::archive::commit closing file";
    // A failure the close reports (the last buffered bytes) counts too.
    file_->close();
  } else {
    out_->flush();
  }
  if (!*out_) throw failed();
  committed_ = true;
  logging::Log_debug() << "tar::archive::commit completed";
}

void pack(std::filesystem::path const& folder, std::filesystem::path const& archive_file,
          std::atomic<bool> const* cancel, std::string_view preamble, bool recursive)
{
  archive packed(archive_file, folder, cancel, preamble);
  packed.add_directory_entries(folder, recursive, cancel);
  packed.commit();
}

}  // namespace quorix::tar
