/*
 * Appends a UTF-8 string to a composer as a view.
 */
#include "quorix/composer.hpp"

namespace quorix {

composer& operator<<(composer& out, std::u8string const& text)
{
  return out << std::u8string_view(text);
}

}  // namespace quorix
