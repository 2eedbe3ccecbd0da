// The longest of a list of texts by their size in bytes: what bounds the
// width a list needs when drawn, found without measuring every text. Not the
// measuring itself, which the drawing side does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace quorix {

// The n longest of the texts that walk(offer) offers, longest first, those
// of one size in the order offered. A few are kept sorted as they come;
// many are put in order of their sizes by a second walk, in one list no
// longer than it must be.
template <typename Walk>
std::vector<std::u8string_view> longest_of(std::size_t n, Walk const& walk)
{
  constexpr std::size_t few = 64;
  std::vector<std::u8string_view> kept;
  if (n <= few) {
    walk([&](std::u8string_view text) {
      if (kept.size() == n && (n == 0 || text.size() <= kept.back().size())) return;
      auto const at = std::upper_bound(kept.begin(), kept.end(), text,
                                       [](std::u8string_view a, std::u8string_view b) { return a.size() > b.size(); });
      kept.insert(at, text);
      if (kept.size() > n) kept.pop_back();
    });
    return kept;
  }
  std::vector<std::size_t> of_size;
  walk([&](std::u8string_view text) {
    if (text.size() >= of_size.size()) of_size.resize(text.size() + 1);
    ++of_size[text.size()];
  });
  // Where each size starts, the longest first.
  std::size_t start = 0;
  for (auto size = of_size.size(); size-- > 0;) start += std::exchange(of_size[size], start);
  kept.resize(std::min(n, start));
  walk([&](std::u8string_view text) {
    if (auto const at = of_size[text.size()]++; at < kept.size()) kept[at] = text;
  });
  return kept;
}

}  // namespace quorix
