// A change of the book index made under its lock as one commit of files,
// with whatever else the caller puts into that commit: a book's new name
// goes into the index and into the book's own files together, so that a
// crash leaves both old or both new.
#pragma once

#include <string>
#include <vector>

#include "quorix/sentinel.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

class Ravnbok_user_files::Index_change {
public:
  // Takes the index lock (after a stopped change is undone) and reads the
  // index; the lock is held until the object goes.
  explicit Index_change(Ravnbok_user_files& user_files);
  Index_change(Index_change const&) = delete;
  Index_change& operator=(Index_change const&) = delete;

  std::vector<Index_entry>& entries() { return entries_; }
  // The commit, recorded in the user folder; other files of it lie in the
  // user folder or below, as a book's files do.
  File_commit& files() { return files_; }

  // The row of the book named `from` gets the name `to`; refused, with
  // nothing changed, when `to` is present or `from` is not.
  void rename(std::u8string const& from, std::u8string const& to);
  // Adds the index as entries() holds it to the commit.
  void stage_index();
  // stage_index(), then the commit.
  void commit();

private:
  Ravnbok_user_files& user_files_;
  Sentinel lock_;
  std::vector<Index_entry> entries_;
  File_commit files_;
};

}  // namespace quorix
