#include "ravnbok_gui_base/table_row_source.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/money.hpp"

using namespace quorix;

namespace {

struct Row {
  std::u8string text;
  Money amount;
};

// The plain search the quick one stands for: each run of equal texts once,
// longest first, those of one size in the rows' order.
std::vector<std::u8string> plainly_longest(std::vector<Row> const& rows, std::size_t n)
{
  std::vector<std::u8string> texts;
  for (auto const& row : rows)
    if (texts.empty() ? !row.text.empty() : row.text != texts.back()) texts.push_back(row.text);
  std::ranges::stable_sort(texts, [](auto const& a, auto const& b) { return a.size() > b.size(); });
  texts.resize(std::min(n, texts.size()));
  return texts;
}

}  // namespace

// A long list's bounds are found in one or two walks over the rows, where
// a plain search copies and sorts every text: both give the same texts in
// the same order, for a few (kept sorted as they come) and for many (put in
// order by their sizes), the lines of one posting counted once.
TEST(Table_row_source, TheLongestTextsOfTheRowsAreThoseAPlainSortFinds)
{
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) {
    auto const text = std::u8string(static_cast<std::size_t>(i * 37 % 23), u8'a' + static_cast<char8_t>(i % 26));
    // Runs of one text, as a voucher's lines share theirs.
    for (int line = 0; line < 1 + i % 3; ++line) rows.push_back({text, {}});
  }
  auto const longest = longest_texts_of(rows, &Row::text);
  for (std::size_t const n : {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{64}, std::size_t{65},
                              std::size_t{250}, std::size_t{10'000}}) {
    SCOPED_TRACE(n);
    std::vector<std::u8string> found;
    for (auto const text : longest(n)) found.emplace_back(text);
    EXPECT_EQ(found, plainly_longest(rows, n));
  }
}

TEST(Table_row_source, TheExtremeTextsAreTheLeastAndTheMostValidValues)
{
  struct Case {
    char const* name;
    std::vector<Row> rows;
    std::vector<std::u8string> texts;
  };
  Case const cases[] = {
      {"none", {}, {}},
      {"no valid value", {{u8"", Money()}}, {}},
      {"one", {{u8"", Money(12.5)}}, {u8"12,50", u8"12,50"}},
      // The widest may be the most negative: its sign is drawn.
      {"both signs", {{u8"", Money(-5.0)}, {u8"", Money()}, {u8"", Money(1'000.0)}, {u8"", Money(-250.0)}},
       {u8"-250,00", u8"1.000,00"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extreme_texts_of(c.rows, &Row::amount), c.texts);
  }
}
