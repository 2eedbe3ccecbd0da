#include "ravnbok_engine/all_books_lock.hpp"

#include <stdexcept>

#include "quorix/composer.hpp"

namespace quorix {

Ravnbok_user_files::All_books_lock::All_books_lock(gsl::not_null<Ravnbok_user_files*> user_files)
    : index_lock_(user_files->lock_index())
{
  index_rows_ = user_files->internal_get_index();
  owners_.reserve(index_rows_.size());
  // On a throw the owners made so far go first, then the index lock.
  for (auto const& row : index_rows_) {
    try {
      owners_.emplace_back(user_files.get(), row.book_name, user_files->user_file_dir_ / row.folder_name(), true);
    } catch (Sentinel::lock_failed const&) {
      // Still a lock failure: a caller may wait for a book that is busy.
      throw Sentinel::lock_failed(composer() << "Regnskabet \"" << row.book_name
                                             << "\"\nkunne ikke låses - regnskabet er i brug");
    } catch (std::runtime_error const& e) {
      throw std::runtime_error(composer() << "Regnskabet \"" << row.book_name << "\"\nkunne ikke låses:" << e.what());
    }
  }
}

Ravnbok_user_files::All_books_lock::~All_books_lock() = default;

}  // namespace quorix
