#include "ravnbok_gui_base/column_sharing.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quorix;

namespace {

constexpr std::optional<int> unknown;

TEST(Column_sharing, StretchingColumnsShareWhatIsLeft)
{
  struct Case {
    std::string story;
    std::vector<Sharing_column> columns;
    int room;
    std::vector<int> widths;
  };
  Case const cases[] = {
      // Nothing known of their content: equal shares, the remainder left
      // empty at the right, and the least width where the room is gone.
      {"equal shares", {{20, unknown}, {20, unknown}}, 350, {175, 175}},
      {"remainder", {{20, unknown}, {20, unknown}, {20, unknown}}, 100, {33, 33, 33}},
      {"no room", {{20, unknown}, {20, unknown}}, -150, {20, 20}},
      // Room for every content: one that needs less than its share gives
      // the rest to the others, and they all fill the room.
      {"room for all", {{20, 100}, {20, 300}}, 600, {300, 300}},
      {"short stamps give to the text", {{20, 380}, {20, 100}}, 600, {380, 220}},
      {"short texts give to the stamps", {{20, 100}, {20, 380}}, 600, {220, 380}},
      {"exactly enough", {{20, 100}, {20, 380}}, 480, {100, 380}},
      // Too little room: those that need least are whole, the others cut
      // to one width.
      {"the long text is cut", {{20, 1500}, {20, 120}, {20, 200}}, 600, {280, 120, 200}},
      {"the longest two are cut alike", {{20, 1500}, {20, 120}, {20, 400}}, 600, {240, 120, 240}},
      {"a column of unknown content takes the rest", {{20, unknown}, {20, 120}}, 100, {50, 50}},
      {"unknown beside known", {{20, unknown}, {20, 120}}, 500, {380, 120}},
      // Never narrower than the least width, also where that is wider than
      // the room: the grid then scrolls sideways.
      {"least widths hold", {{80, 1500}, {70, 75}}, 150, {80, 70}},
      {"least beside cut", {{200, 1500}, {20, 1500}}, 300, {200, 100}},
      {"least wider than the room", {{200, 1500}, {200, 1500}}, 300, {200, 200}},
      {"a need below the least", {{90, 10}, {20, 1000}}, 300, {90, 210}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.story);
    EXPECT_EQ(share_width(c.columns, c.room), c.widths);
  }
  EXPECT_TRUE(share_width({}, 300).empty());
}

// A column measured only until what it may still need no longer matters:
// every need up to the settled one gives every column the widths the
// settled one gives, and one pixel more changes them (the settled need is
// the others' level there). Where the content may not fit, none settles.
TEST(Column_sharing, ANeedUpToTheSettledOneGivesTheSameWidths)
{
  struct Case {
    std::string story;
    std::vector<Sharing_column> columns;
    int room;
    std::optional<int> settled;
  };
  Case const cases[] = {
      {"alone: all of the room", {{20, 0}}, 300, 300},
      {"beside short stamps", {{20, 0}, {20, 100}}, 600, 300},
      {"beside long stamps", {{20, 0}, {20, 380}}, 600, 220},
      {"the level one pixel short of the need", {{20, 0}, {20, 380}}, 599, 219},
      {"beside two", {{20, 0}, {20, 50}, {20, 400}}, 600, 100},
      {"its least above the level", {{250, 0}, {20, 100}, {20, 100}}, 460, 105},
      {"a least wider than the room", {{700, 0}, {20, 100}}, 600, unknown},
      {"the others leave only its least", {{20, 0}, {20, 580}}, 600, 20},
      {"the others need more", {{20, 0}, {20, 601}}, 600, unknown},
      {"beside a column of unknown content", {{20, 0}, {20, unknown}}, 600, unknown},
      {"no room", {{20, 0}}, -10, unknown},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.story);
    auto const settled = settled_need(c.columns, 0, c.room);
    EXPECT_EQ(settled, c.settled);
    if (!settled) continue;
    auto const with_need = [&](int need) {
      auto columns = c.columns;
      columns[0].need = need;
      return share_width(columns, c.room);
    };
    auto const widths = with_need(*settled);
    for (int need = 0; need <= *settled; ++need) ASSERT_EQ(with_need(need), widths) << need;
    // Beyond the room a need gives what all of the room does.
    if (*settled >= c.columns[0].least && *settled < c.room) {
      EXPECT_NE(with_need(*settled + 1), widths);
    }
  }
}

// A grid asked to share the most an int holds (a table's width left over,
// clamped) once never returned: the search's sums ran past INT_MAX.
TEST(Column_sharing, TheLargestRoomsAreSharedAsAnyOther)
{
  constexpr int most = std::numeric_limits<int>::max();
  for (int const room : {most, most - 1, most - 2, most / 2 + 1}) {
    SCOPED_TRACE(room);
    // Content not known: one column takes it all, two share it.
    EXPECT_EQ(share_width({{20, unknown}}, room), std::vector<int>{room});
    EXPECT_EQ(share_width({{20, unknown}, {20, unknown}}, room), (std::vector<int>{room / 2, room / 2}));
    // Short content gives the rest to the unknown one.
    EXPECT_EQ(share_width({{20, 100}, {20, unknown}}, room), (std::vector<int>{100, room - 100}));
    // Needs whose sum is past an int: the shorter is whole, the other takes the rest.
    EXPECT_EQ(share_width({{20, most - 5}, {20, 1000}}, room), (std::vector<int>{room - 1000, 1000}));
    EXPECT_EQ(share_width({{20, most}, {20, most}}, room), (std::vector<int>{room / 2, room / 2}));
    EXPECT_EQ(settled_need({{20, 0}}, 0, room), room);
    EXPECT_EQ(settled_need({{20, 0}, {20, 100}}, 0, room), room / 2);
    EXPECT_EQ(settled_need({{20, 0}, {20, most}}, 0, room), std::nullopt);
  }
}

}  // namespace
