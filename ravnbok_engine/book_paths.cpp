/*
 * Lets Book_paths join its UTF-8 names to a folder through u8path.
 */
#include "ravnbok_engine/book_paths.hpp"

#include "quorix/u8path.hpp"

namespace quorix {

std::filesystem::path operator/(std::filesystem::path const& folder, std::u8string_view name)
{
  return folder / u8path(name);
}

}  // namespace quorix
