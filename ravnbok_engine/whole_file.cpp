#include "ravnbok_engine/whole_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/quoted_path.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"

namespace quorix {

namespace {

[[noreturn]] void fail(std::string_view what, std::filesystem::path const& target, int error)
{
  std::string const text = composer() << what << ' ' << internal::quoted(target) << ": " << file_error_reason(error);
  logging::Log_error() << text << " [" << std::strerror(error) << ']';
  throw std::runtime_error(text);
}

bool write_all(int fd, std::string_view bytes)
{
  while (!bytes.empty()) {
    ssize_t const n = system_calls::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string file_error_reason(int error)
{
  switch (error) {
  case ENOSPC: return "der er ikke mere plads på disken";
  case EDQUOT: return "diskkvoten er opbrugt";
  case EFBIG: return "filen er blevet for stor";
  case EIO: return "I/O-fejl på disken";
  case EACCES:
  case EPERM: return "adgang nægtet";
  case EROFS: return "disken er skrivebeskyttet";
  case ENOENT: return "folderen findes ikke";
  case EISDIR: return "der findes en folder med det navn";
  default: return composer() << "systemfejl " << error << " (" << std::strerror(error) << ')';
  }
}

void write_whole_file(std::filesystem::path const& target, std::string_view bytes)
{
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = internal::name_beside(target, ".tmp");
    fd = system_calls::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) fail("Kunne ikke oprette filen", target, errno);

  auto const give_up = [&](int error) {
    ::unlink(temporary.c_str());
    fail("Fejl ved skrivning af filen", target, error);
  };
  if (!write_all(fd, bytes) || system_calls::fsync(fd, temporary) != 0) {
    int const error = errno;
    ::close(fd);
    give_up(error);
  }
  if (system_calls::close(fd) != 0) give_up(errno);
  if (system_calls::rename(temporary.c_str(), target.c_str()) != 0) give_up(errno);
  internal::sync_folder(internal::folder_of(target));
}

}  // namespace quorix
