// What the user is told of a failed system call on the book's files: the
// cause in Danish, which the user can act on; the log gets the system's own
// text beside it.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "quorix/composer.hpp"

namespace quorix::internal {

inline std::string system_error_text(int error)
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
  case EEXIST: return "der findes allerede en fil med det navn";
  default: return composer() << "systemfejl " << error << " (" << std::strerror(error) << ')';
  }
}

// A step on a file that failed: the whole message, and the cause alone for
// a caller that tells of the file in words of its own.
class File_error : public std::runtime_error {
public:
  File_error(std::string const& message, std::string reason)
      : std::runtime_error(message), reason_(std::move(reason))
  {
  }
  std::string const& reason() const { return reason_; }

private:
  std::string reason_;
};

}  // namespace quorix::internal
