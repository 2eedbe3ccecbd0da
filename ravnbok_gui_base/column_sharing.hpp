// How a grid's stretching columns (texts, names, stamps) share the width
// its other columns leave: plain arithmetic, without a display. It is not
// the measuring of their texts, which the grid does.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace quorix {

struct Sharing_column {
  // Never narrower: its heading whole, or what its view asks for.
  int least = 0;
  // The width its content needs; a column whose content is not known takes
  // what the others leave.
  std::optional<int> need;
};

// The columns' widths in `room` pixels. Where every one can have what it
// needs, those that need less than an equal share of the rest give it to
// the others, and all of them fill the room. Where they cannot, the columns
// that need less than the others are whole and the rest are cut to one
// width; never narrower than their least, even where that is wider than
// the room. What does not divide evenly stays empty at the right.
std::vector<int> share_width(std::vector<Sharing_column> const& columns, int room);

// The largest need of the column at `index` (its own need is not looked at)
// below which its need no longer matters: every need up to it gives every
// column the width this one does, because every content fits and the column
// is as wide as the others' level. None where no need is so settled.
std::optional<int> settled_need(std::vector<Sharing_column> const& columns, std::size_t index, int room);

}  // namespace quorix
