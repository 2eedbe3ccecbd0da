// One change of a book's frame (name, period, flags, debtor settings) that
// writes some of its files and then stamps it. Before anything is written
// the files are kept aside and the members the change touches are
// remembered, so that a change failing at any write leaves the folder and
// the book in memory as they were: a book whose master data no longer
// matched its journal or chart would not open again. Changes of the book's
// parts are made on copies instead (book_change.hpp).
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/file_rollback.hpp"

namespace quorix {

class Book::Edit {
public:
  // Keeps the named files and, since every change ends with the stamp, the
  // master data and lineage with their files and the changed flag.
  Edit(Book& book, std::initializer_list<std::filesystem::path> files)
  {
    for (auto const& file : files) rollback_->keep_guarded(file);
    rollback_->keep_guarded(book.paths.metadata());
    rollback_->keep_guarded(book.paths.lineage());
    keep(book.metadata);
    keep(book.lineage);
    keep(book.book_changed);
  }
  Edit(Edit const&) = delete;
  Edit& operator=(Edit const&) = delete;

  // Remembers the member's value to give it back when the change fails.
  template <typename T>
  void keep(T& member)
  {
    undo_.push_back([&member, old = member]() mutable { member = std::move(old); });
  }

  // Undoes a step outside the book (the index of the user folder) when the
  // change fails after it.
  void on_failure(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

  // Runs the change. When it throws, every kept file and member is put back
  // and the exception goes on to the caller.
  template <typename Work>
  void run(Work&& work)
  {
    try {
      work();
    } catch (...) {
      rollback_.reset();
      for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
        try {
          (*undo)();
        } catch (std::exception const& e) {
          logging::Log_error() << "could not undo a step of a failed change: " << e.what();
        }
      }
      throw;
    }
    rollback_->commit();
  }

private:
  // Given up, it puts the old files back.
  std::optional<File_rollback> rollback_{std::in_place};
  std::vector<std::function<void()>> undo_;
};

}  // namespace quorix
