// A row or column number of the table's model as FLTK's int, which it must
// fit: a number beyond it throws rather than wrap.
#pragma once

#include <gsl/narrow>

namespace quorix::internal {

inline int to_int(long n) { return gsl::narrow<int>(n); }

}  // namespace quorix::internal
