#include "ravnbok_gui_base/column_sharing.hpp"

#include <algorithm>
#include <limits>

namespace quorix {
namespace {

// The largest level in 0 .. room at which the columns' widths, each as
// width_at(column, level) gives it, still fit the room; the widths grow
// with the level. None where not even level 0 fits.
template <typename Width_at>
std::optional<int> highest_level(std::vector<Sharing_column> const& columns, int room, Width_at const& width_at)
{
  auto const total = [&](int level) {
    long long sum = 0;
    for (auto const& column : columns) sum += width_at(column, level);
    return sum;
  };
  if (total(0) > room) return std::nullopt;
  // Wider than int: at a room of INT_MAX, high - low + 1 is past it.
  long long low = 0;
  long long high = std::max(room, 0);
  while (low < high) {
    auto const middle = static_cast<int>(low + (high - low + 1) / 2);
    if (total(middle) <= room)
      low = middle;
    else
      high = middle - 1;
  }
  return static_cast<int>(low);
}

}  // namespace

std::vector<int> share_width(std::vector<Sharing_column> const& columns, int room)
{
  constexpr int unbounded = std::numeric_limits<int>::max();
  auto const demand = [](Sharing_column const& column) {
    return column.need ? std::max(*column.need, column.least) : unbounded;
  };
  long long demanded = 0;
  long long least = 0;
  for (auto const& column : columns) {
    demanded += demand(column);
    least += column.least;
  }
  std::vector<int> widths;
  widths.reserve(columns.size());
  if (demanded <= room) {
    // Room for every content: the spare goes to those that need least.
    auto const width_at = [&](Sharing_column const& column, int level) { return std::max(demand(column), level); };
    int const level = highest_level(columns, room, width_at).value_or(0);
    for (auto const& column : columns) widths.push_back(width_at(column, level));
  } else if (least >= room) {
    for (auto const& column : columns) widths.push_back(column.least);
  } else {
    auto const width_at = [&](Sharing_column const& column, int level) {
      return std::clamp(level, column.least, demand(column));
    };
    int const level = highest_level(columns, room, width_at).value_or(0);
    for (auto const& column : columns) widths.push_back(width_at(column, level));
  }
  return widths;
}

std::optional<int> settled_need(std::vector<Sharing_column> const& columns, std::size_t index, int room)
{
  if (index >= columns.size() || room < 0) return std::nullopt;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (i != index && !columns[i].need) return std::nullopt;
  // A need u settles where the widths of the all-fit sharing at level u fit the room: at every level from u up the
  // sums are the same for any need up to u, so the highest level that fits, and every max(demand, level), are the same.
  auto const width_at = [&](Sharing_column const& column, int level) {
    int const demand = &column == &columns[index] ? column.least : std::max(*column.need, column.least);
    return std::max(demand, level);
  };
  return highest_level(columns, room, width_at);
}

}  // namespace quorix
