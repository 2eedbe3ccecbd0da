// A copy of a file into a new file that is synced before anyone names it,
// or with the change that does: voucher files staged for a change, and an
// old file kept where the file system has no hard links. The writes go through the calls a test can
// make fail or stop.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "quorix/md5sum.hpp"
#include "quorix/regular_file.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"

namespace quorix::internal {

// File systems without hard links (those of memory sticks) refuse a second
// name for a file with one of these; a copy serves in its place.
inline bool links_unsupported(int error)
{
  return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
         error == ENOSYS;
}

struct Copy_failure {
  // Reading the source failed, not writing the copy.
  bool reading = false;
  int error = 0;
};

// Synced before the copy is closed, or left to the change that puts it in
// place, which syncs it with the rest of its files.
enum class Copy_sync { now, by_change };

// The target must not exist. `sum`, when given, is fed every byte copied.
// On failure the target is gone again and the caller words the message; a
// source that is a folder, a pipe or a device, which a user may pick, is
// refused unread as Regular_file::refuse_other_kinds() says, and nothing is
// made.
inline std::optional<Copy_failure> copy_to_new_file(std::filesystem::path const& source,
                                                    std::filesystem::path const& target, MD5Sum* sum = nullptr,
                                                    Copy_sync sync = Copy_sync::now)
{
  Regular_file opened(source);
  opened.refuse_other_kinds();
  if (!opened.is_open()) return Copy_failure{true, opened.error()};
  int const in = opened.fd().release();
  int const out = system_calls::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    int const error = errno;
    ::close(in);
    return Copy_failure{false, error};
  }
  auto const failed = [&](Copy_failure failure) {
    ::close(in);
    ::close(out);
    ::unlink(target.c_str());
    return failure;
  };
  // Filled by each read before it is used: not cleared first.
  constexpr std::size_t block_size = 64 * 1024;
  auto const block = std::make_unique_for_overwrite<char[]>(block_size);
  for (;;) {
    ssize_t const n = ::read(in, block.get(), block_size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed({true, errno});
    if (n == 0) break;
    auto const count = static_cast<std::size_t>(n);
    if (sum) sum->update(std::string_view(block.get(), count));
    if (!system_calls::write_all(out, block.get(), count)) return failed({false, errno});
  }
  if (sync == Copy_sync::now && system_calls::fsync(out, target) != 0) return failed({false, errno});
  ::close(in);
  if (system_calls::close(out) != 0) {
    int const error = errno;
    ::unlink(target.c_str());
    return Copy_failure{false, error};
  }
  return std::nullopt;
}

}  // namespace quorix::internal
