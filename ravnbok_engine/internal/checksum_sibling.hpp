// The name of a data file's checksum sibling: the file's name with
// ".checksum" after it. The guarded files write and check the sibling; an
// undo of a change of an older form finds it by this name too.
#pragma once

#include <string_view>

namespace quorix::internal {

inline constexpr std::string_view checksum_extension = ".checksum";

}  // namespace quorix::internal
