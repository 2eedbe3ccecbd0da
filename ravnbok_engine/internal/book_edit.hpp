// One change of a book's frame (name, period, flags, debtor settings) that
// changes the book's own members, writes the files they live in and stamps
// the book, all as one commit of files. The members the change touches are
// remembered first, so that a change failing at any step leaves the book in
// memory as it was, as the commit leaves the folder: a book whose master
// data no longer matched its journal or chart would not open again. Changes
// of the book's parts are made on copies instead (book_change.hpp).
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/file_commit.hpp"

namespace quorix {

class Book::Edit {
public:
  // A commit of its own, recorded in the book folder. Since every change
  // ends with the stamp, the master data, the lineage and the changed flag
  // are remembered.
  explicit Edit(Book& book) : Edit(book, nullptr) {}
  // Part of the caller's commit, which reaches beyond the book folder (a
  // new name goes into the user folder's index too); run() commits it.
  Edit(Book& book, File_commit& files) : Edit(book, &files) {}
  Edit(Edit const&) = delete;
  Edit& operator=(Edit const&) = delete;

  // Remembers the member's value to give it back when the change fails.
  template <typename T>
  void keep(T& member)
  {
    undo_.push_back([&member, old = member]() mutable { member = std::move(old); });
  }
  // The journal only grows: what the change appends goes again, and the
  // journal is not copied.
  void keep(Journal& journal)
  {
    undo_.push_back([&journal, mark = journal.mark()] { journal.roll_back(mark); });
  }

  // Runs the change: every file the book writes meanwhile joins the commit,
  // which is made at the end. When anything throws, the folder stays as it
  // was, every kept member is put back and the exception goes on.
  template <typename Work>
  void run(Work&& work)
  {
    oops::precondition(book_.change_in_progress == nullptr, "run", "one change at a time");
    try {
      book_.change_in_progress = files_;
      work();
      book_.change_in_progress = nullptr;
      files_->commit();
      book_.note_files_on_disk(*files_);
    } catch (...) {
      book_.change_in_progress = nullptr;
      for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
      book_.forget_files_on_disk();
      throw;
    }
  }

private:
  Edit(Book& book, File_commit* files) : book_(book)
  {
    if (files == nullptr) files = &own_.emplace(book.change_record());
    files_ = files;
    keep(book.metadata);
    keep(book.lineage);
    keep(book.book_changed);
  }

  Book& book_;
  std::optional<File_commit> own_;
  File_commit* files_ = nullptr;
  std::vector<std::function<void()>> undo_;
};

}  // namespace quorix
