// A backup archive on its way into a folder the user chose: written where
// nobody sees it, synced, and only then given its name, so that a failure or
// a crash at any step leaves the folder as it was (an earlier file of that
// name included) or with the whole archive in it. Where the file system has
// no files without a name, or a file of the target's name is to be replaced,
// the archive gets a name of its own first,
// "~ravnbok-sikkerhedskopi.<process>-<n>.tmp". A note of that name is kept
// in a folder of notes (the user folder) while the archive has it, so that
// what a stopped process left is found and removed wherever it lies: by the
// next archive into any folder, and by sweep_noted() at a start. The writes
// go through the calls a test can make fail or stop
// (internal/system_calls.hpp).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

namespace quorix {

class Archive_file {
public:
  // Throws File_error with "Kunne ikke oprette filen", the target in double
  // quotes and the reason. Without a folder of notes, what a stopped
  // process left goes only with the next archive into the same folder.
  explicit Archive_file(std::filesystem::path target, std::filesystem::path notes = {});
  // Without commit() nothing of the archive stays.
  ~Archive_file();
  Archive_file(Archive_file const&) = delete;
  Archive_file& operator=(Archive_file const&) = delete;

  // Where the archive's bytes go. A write that fails is logged and makes the
  // stream bad; commit() then throws its error.
  std::ostream& stream() { return *stream_; }
  // Throws the File_error of a write into the archive that failed, if one
  // did ("Fejl ved skrivning af filen", the target and the reason): what
  // stopped the archive is then its own disk, not the file being added.
  void throw_write_error() const;

  // Syncs the archive and gives it the target's name, replacing a file of
  // that name, then syncs the folder. Throws File_error with "Fejl ved
  // skrivning af filen", the target and the reason; the target is then as
  // it was. A cancel flag found set once the archive's bytes are synced, the
  // last moment the archive can go with nothing changed, throws
  // user_cancel.
  void commit(std::atomic<bool> const* cancel = nullptr);

  // Removes from the folder the archives that stopped processes left under
  // a name of their own; returns how many.
  static int sweep(std::filesystem::path const& folder);
  // The same wherever the notes in the folder of notes point, and those
  // notes; returns how many archives went. Never throws: a note that cannot
  // be read as one (a folder, a link, a pipe), or whose archive cannot be
  // removed, stays with a warning in the log, so that no name in the user
  // folder stops a start or a backup. One whose text is not the name of an
  // archive of its own that the note's process gave (a NUL in it, a
  // relative path, another name) goes with a warning, and nothing else.
  // The archives are removed on a worker, and those not removed within
  // archive_answer_bound (on a share that has stopped answering) stay
  // with their notes, with a warning, for a later sweep.
  static int sweep_noted(std::filesystem::path const& notes);

  // A disk, and a share that answers, remove a file in milliseconds; a
  // share that does not answer within this is left to a later start, which
  // loses nothing, while each second more is one the start shows no window.
  static constexpr std::chrono::milliseconds archive_answer_bound{2000};

private:
  class Buffer;

  [[noreturn]] void fail(std::string_view what, int error) const;
  // Picks the name of its own and notes it, on disk before the archive
  // takes that name.
  void name_aside();
  void remove_note() noexcept;

  std::filesystem::path target_;
  std::filesystem::path notes_;
  // Empty while the archive has no name of its own.
  std::filesystem::path aside_;
  std::filesystem::path note_;
  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool committed_ = false;
};

}  // namespace quorix
