// A backup archive on its way into a folder the user chose: written where
// nobody sees it, synced, and only then given its name, so that a failure or
// a crash at any step leaves the folder as it was (an earlier file of that
// name included) or with the whole archive in it. Where the file system has
// no files without a name, the archive is written under a name of its own,
// "~ravnbok-sikkerhedskopi.<process>-<n>.tmp", and every new archive removes
// from its folder those that stopped processes left. The writes go through
// the calls a test can make fail or stop (internal/system_calls.hpp).
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

namespace quorix {

class Archive_file {
public:
  // Throws File_error with "Kunne ikke oprette filen", the target in double
  // quotes and the reason.
  explicit Archive_file(std::filesystem::path target);
  // Without commit() nothing of the archive stays.
  ~Archive_file();
  Archive_file(Archive_file const&) = delete;
  Archive_file& operator=(Archive_file const&) = delete;

  // Where the archive's bytes go. A write that fails is logged and makes the
  // stream bad; commit() then throws its error.
  std::ostream& stream() { return *stream_; }

  // Syncs the archive and gives it the target's name, replacing a file of
  // that name, then syncs the folder. Throws File_error with "Fejl ved
  // skrivning af filen", the target and the reason; the target is then as
  // it was.
  void commit();

  // Removes from the folder the archives that stopped processes left under
  // a name of their own; returns how many.
  static int sweep(std::filesystem::path const& folder);

private:
  class Buffer;

  [[noreturn]] void fail(std::string_view what, int error) const;
  void name_aside();

  std::filesystem::path target_;
  // Empty while the archive has no name of its own.
  std::filesystem::path aside_;
  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool committed_ = false;
};

}  // namespace quorix
