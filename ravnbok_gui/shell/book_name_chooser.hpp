// Picks one book name from a list; an empty result means the user cancelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorix {

using Book_name_chooser =
    std::function<std::u8string(std::u8string const& title, std::vector<std::u8string> const& names)>;

}  // namespace quorix
