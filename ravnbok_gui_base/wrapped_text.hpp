// A message's lines broken at blanks to fit a width, as a message box shows
// them. A word wider than the width keeps a line of its own, whole: a path
// or a file name is never broken inside.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorix {

// width_of measures one line as it will be drawn.
std::string wrapped_text(std::string_view text, int width, std::function<int(std::string_view)> const& width_of);

}  // namespace quorix
