// An exclusive lock between processes on a file or folder: an flock(2) lock on
// the empty file "~" + name + ".lock" beside it, held while the object lives.
// Advisory: it keeps other Sentinels out, not other writers.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace quorix {

class Sentinel {
public:
  class lock_failed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };
  class Implementation;

  // Holds nothing.
  Sentinel();
  // Tries to lock `attempts` times, 100 ms apart; throws lock_failed.
  Sentinel(std::filesystem::path const& guarded, int attempts);
  // As above, but reports std::errc::file_exists in `error` and stays void.
  Sentinel(std::filesystem::path const& guarded, std::error_code& error, int attempts);
  Sentinel(Sentinel&& other) noexcept;
  // Swaps: the lock this object held goes with `other` and ends with it.
  Sentinel& operator=(Sentinel&& other) noexcept;
  ~Sentinel();

  bool is_void() const;

private:
  std::unique_ptr<Implementation> implementation_;
};

}  // namespace quorix
