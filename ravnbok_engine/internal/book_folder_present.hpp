// A book folder that the index names but that is gone is told as such:
// reading its master data would report a failed check, and send the user
// looking for a file edited by hand.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/quoted_path.hpp"

namespace quorix::internal {

inline void require_book_folder(std::filesystem::path const& folder)
{
  if (!std::filesystem::is_directory(folder))
    throw std::runtime_error(composer() << "Regnskabets folder " << quoted_path(folder) << " findes ikke");
}

}  // namespace quorix::internal
