// The index lock and a lock on every indexed book at once, for work on the
// whole user folder (the system backup and restore). All or nothing: when a
// book is in use, nothing stays locked, and the failure is a
// Sentinel::lock_failed.
#pragma once

#include <vector>

#include <gsl/pointers>

#include "quorix/sentinel.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

class Ravnbok_user_files::All_books_lock {
public:
  explicit All_books_lock(gsl::not_null<Ravnbok_user_files*> user_files);
  // Releases the books, then the index.
  ~All_books_lock();
  All_books_lock(All_books_lock const&) = delete;
  All_books_lock& operator=(All_books_lock const&) = delete;

  // The index as read under the lock.
  std::vector<Index_entry> const& index_rows() const { return index_rows_; }

private:
  std::vector<Index_entry> index_rows_;
  Sentinel index_lock_;
  std::vector<Book_owner> owners_;
};

}  // namespace quorix
