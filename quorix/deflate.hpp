// Whole-buffer compression into one complete zlib stream and back. Meant for
// texts held in memory; not a streaming interface.
#pragma once

#include <string>

namespace quorix {

// The whole text as one zlib stream at zlib's default level.
std::string deflate(std::string const& text);

// Expands one complete zlib stream. The expanded text must fit into one
// 131072-byte window; a longer one fails with "inflate failed".
std::string inflate(std::string const& compressed);

}  // namespace quorix
