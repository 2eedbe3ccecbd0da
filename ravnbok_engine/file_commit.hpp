// One change of several files that a crash at any instant leaves wholly done
// or wholly undone. Every new file is first staged under a name of its own
// beside its target; commit() then keeps each old file under a second name,
// writes an intent record naming every file of the change, puts the new
// files in place, syncs them all in one round and removes the record: that
// one unlink is the change. A record found later belongs to a change that
// was stopped, and recover() puts the old files back from it, as commit()
// does itself when a step fails. A record kept in place is written over at
// the start of each change and marked done at its end instead: a done
// record undoes nothing.
//
// A record is trusted only when it is whole: it ends in a fingerprint of
// all it holds. It counts as armed once it is whole on disk (renamed into
// place, or marked so once written and synced) and only then may a file
// change. An armed record that is not whole was damaged since and is never
// let go: nothing is undone and the folder stays refused. One that was not
// armed is let go only when every file it names still holds its old bytes.
// A state is marked with a check of its own; a done mark that does not
// check, or one of an older form, which had none, lets the record go only
// when every file it names shows the change made, and is refused when only
// some do. Before a stopped change is undone every file is checked to be
// one the record can put back; if any is not, nothing is written.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <sys/types.h>

#include "ravnbok_engine/internal/intent_record.hpp"
#include "ravnbok_engine/known_file.hpp"

namespace quorix {

class File_commit {
public:
  // Every path of the change lies in the record's folder or below it. The
  // record's name tells which lock guards the change: it is recovered under
  // that lock.
  // How the record is kept between changes: renamed into place and removed
  // by each, or left beside the files and written over, which spares each
  // change the record's creation, rename, removal and the folder syncs they
  // need. A change that replaces a folder always renames its record.
  enum class Record { renamed, in_place };
  explicit File_commit(std::filesystem::path record, Record form = Record::renamed);
  // Without commit() the staged files go and nothing else changes.
  ~File_commit();
  File_commit(File_commit const&) = delete;
  File_commit& operator=(File_commit const&) = delete;

  // "~", the file's name and ".intent": the record of a change of one file
  // (and its checksum sibling), beside it.
  static std::filesystem::path record_beside(std::filesystem::path const& file);
  // Whether the path is named as a record is.
  static bool is_record(std::filesystem::path const& path);
  // A new name beside the target for its staged version.
  static std::filesystem::path staging_name(std::filesystem::path const& target);

  // Whether a staged file is on disk already, or commit() is to sync it
  // with the rest of the change.
  enum class Synced { yes, by_commit };
  // `staged`, complete, in the target's folder, takes the place of the
  // target: a file, or nothing yet. A staged folder, which must be synced,
  // takes the place of a missing folder or of a folder, which then steps
  // aside to a kept name as a removed one does: folders have no second
  // links.
  void replace(std::filesystem::path const& target, std::filesystem::path const& staged,
               Synced synced = Synced::yes);
  // The bytes go after the end of the file that `old` describes, which must
  // still be there unchanged when the change is made. The old fingerprint
  // (salted, as its sibling holds it) lets an undo check that what it cuts
  // back is the old file.
  void append(std::filesystem::path const& target, Known_file const& old, std::string bytes);
  // The bytes become the whole of a small file in place, its old bytes held
  // in the record for an undo: no second name, no rename. A target that is
  // not a small file when the change is made is staged and replaced.
  void overwrite(std::filesystem::path const& target, std::string bytes);
  // The file or folder goes; a path that is not there needs nothing.
  void remove(std::filesystem::path const& target);
  bool empty() const { return entries_.empty(); }
  // The staged file of every target the change replaces, by target: what
  // the target will hold once the change is made. Files to be overwritten
  // are staged for it.
  std::map<std::filesystem::path, std::filesystem::path> staged_files();
  std::filesystem::path const& record() const { return record_; }

  // Every staged file in place and every removed path gone, or, when any
  // step fails, every file as it was and a std::runtime_error naming the
  // file. A record left by a stopped change is undone first.
  void commit();

  // Once the change is made: whether `file`, known as last written to the
  // target, is the file there now; its new time of change is taken. A
  // staged version that the target grew in place instead of taking becomes
  // the target: its bytes are the staged file's.
  bool keeps_known(std::filesystem::path const& target, Known_file& file) const;

  // Undoes the stopped change that the record describes, if there is one,
  // and logs it; a record kept in place and done goes, as does one never
  // armed whose files all hold their old bytes. The caller holds the lock
  // that guarded the change. `before` gets the record's paths first and may
  // throw to leave them be (it takes the locks of other folders the change
  // reached into). Throws std::runtime_error, naming the record or the file,
  // when the record cannot be read or trusted or a file cannot be put back;
  // nothing is then changed, and the record stays.
  static void recover(std::filesystem::path const& record,
                      std::function<void(std::vector<std::filesystem::path> const&)> const& before = {});
  // Removes a record kept in place once its change is done, as a book that
  // closes does: at rest the folder holds the book's files alone. A record
  // whose done mark does not check stays for recover().
  static void remove_if_done(std::filesystem::path const& record) noexcept;
  // recover() of every record in the folder.
  static void recover_folder(std::filesystem::path const& folder);
  // Removes from the folder the staged and kept files that stopped changes
  // leave, those whose names begin with "~" and the prefix; returns how many.
  static int sweep(std::filesystem::path const& folder, std::string_view prefix = {});

private:
  using Recorded_file = internal::intent_record::Recorded_file;
  using Reading = internal::intent_record::Reading;

  // A file of the change: what the record names of it, and what the change
  // needs to make it.
  struct Entry : Recorded_file {
    // A folder replaced: kept by a rename when the change is made.
    bool folder = false;
    // The staged file is synced once it is in place.
    bool sync_staged = false;
    // What follows the old bytes of a file that grows in place, or the new
    // bytes of a small file written over.
    std::string bytes;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Bytes may have been appended or written over: always so for an entry
    // of a record. A file found changed by another is never cut back.
    bool appended = false;
    // A file written in place stays open from its reading or writing to
    // its sync.
    int fd = -1;
  };

  // Of each target that grew in place: the staged file it did not take.
  struct Grown {
    std::filesystem::path target;
    std::uint64_t staged_device = 0;
    std::uint64_t staged_inode = 0;
  };
  std::vector<Grown> grown_;

  void commit_in_scratch();
  // A file replaced by a version that begins with all of its bytes grows
  // in place instead: the change appends only what follows them, and needs
  // no second name for the old file, no rename and no folder syncs.
  void grow_in_place();
  void keep_old_files();
  // Whether a record names the change's files, or is the record made once,
  // done, that the first change kept in place writes over.
  enum class Naming { the_files, no_file };
  std::string record_text(char state, Naming naming = Naming::the_files) const;
  void write_record() const;
  // The record written over in place and synced, not yet armed; false when
  // this change cannot keep its record so and renames one into place
  // instead.
  bool write_record_in_place();
  // Marks the record kept in place with the state; 0 or the errno. Done, it
  // is synced too. A failed change marks it by the plain calls, as it undoes
  // itself.
  int mark_record(char state, bool through_seam) noexcept;
  void apply();
  // The file system synced whole, if one was.
  std::optional<dev_t> sync_files();
  // Closes the files held open; false when a close reported an error.
  bool close_files() noexcept;
  // Puts every target back as it was and removes the staged files; false
  // when a step failed (logged). A failed commit undoes itself by the plain
  // calls, a recovery through the seam, where a test can stop it as well.
  static bool undo(std::vector<Entry> const& entries, bool through_seam) noexcept;
  static void write_in_place(Entry& entry);
  static void read_old_bytes(Entry& entry);
  static void stage(Entry& entry);
  static bool put_back(Entry const& entry, bool through_seam) noexcept;
  static bool cut_back(Entry const& entry, bool through_seam) noexcept;
  // The old bytes of files written over in a record of an older form, which
  // holds no fingerprint of its own, checked against the checksums as they
  // were: why they do not agree, or nothing.
  static std::optional<std::string> unmatched_old_bytes(std::vector<Recorded_file> const& entries);
  // Nothing when the record undoes nothing: one kept in place that is done.
  // Throws when the file cannot be read.
  static std::optional<Reading> read_record(std::filesystem::path const& record);
  // Whether the stopped change left every file it names as it was.
  static bool holds_old_bytes(Recorded_file const& entry);
  // Whether the file shows the change made: grown past its old bytes,
  // holding other bytes than the old, or the new file in place.
  static bool shows_made(Recorded_file const& entry);
  // Why the undo cannot put the entry's file back, or nothing.
  static std::optional<std::string> cannot_put_back(Recorded_file const& entry);
  // recover() but for a record that undoes nothing (kept in place and done,
  // every file showing its change made, or never armed and nothing
  // changed), which stays; false for such a record.
  static bool undo_stopped(std::filesystem::path const& record,
                           std::function<void(std::vector<std::filesystem::path> const&)> const& before);

  std::filesystem::path record_;
  Record form_;
  // Tells this change's lines from those of a record written before it.
  std::string nonce_;
  // The record kept in place, open from its writing to its marking done.
  int record_fd_ = -1;
  // This change keeps its record in place; the record did not exist before
  // it.
  bool record_in_place_ = false;
  bool record_made_ = false;
  std::vector<Entry> entries_;
  bool done_ = false;
};

}  // namespace quorix
