#include "ravnbok_gui_base/table_selection.hpp"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

TEST(Table_selection, IsSpannedByAnchorAndCursorInEitherOrder)
{
  auto const s = Table_selection::spanned(4, 3, 1, 1, 10, 5);
  EXPECT_EQ(s.to_string(), "rb 1, re 5, cb 1, ce 4, cr 4, cc 3, sr 1, sc 1");
  EXPECT_EQ(s.rows(), 4);
  EXPECT_EQ(s.columns(), 3);
  EXPECT_EQ(s.size(), 12);
  EXPECT_EQ(s.row_top(), 1);
  EXPECT_EQ(s.row_bottom(), 4);
  EXPECT_EQ(s.col_left(), 1);
  EXPECT_EQ(s.col_right(), 3);
  EXPECT_EQ(Table_selection::spanned(1, 1, 4, 3, 10, 5).to_string(), "rb 1, re 5, cb 1, ce 4, cr 1, cc 1, sr 4, sc 3");
}

TEST(Table_selection, IsClampedToTheTable)
{
  struct Case {
    long ar, ac, sr, sc, rows, columns;
    char const* expected;
  };
  constexpr Case cases[] = {
      // FLTK's "no cell" of -1 and a table without rows.
      {-1, -1, -1, -1, 5, 3, "rb 0, re 0, cb 0, ce 0, cr 0, cc 0, sr 0, sc 0"},
      {0, 0, 0, 0, 0, 3, "rb 0, re 0, cb 0, ce 1, cr 0, cc 0, sr 0, sc 0"},
      {2, 1, 9, 7, 5, 3, "rb 2, re 5, cb 1, ce 3, cr 2, cc 1, sr 0, sc 0"},
      {7, 0, 8, 0, 5, 3, "rb 4, re 5, cb 0, ce 1, cr 0, cc 0, sr 0, sc 0"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Table_selection::spanned(c.ar, c.ac, c.sr, c.sc, c.rows, c.columns).to_string(), c.expected);
  }
  auto const none = Table_selection::spanned(0, 0, 0, 0, 0, 3);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.is_valid());
  EXPECT_EQ(none.row_bottom(), 0);
}

TEST(Table_selection, ContainsCellsAndTheRowHeadersOfItsRows)
{
  auto const s = Table_selection::spanned(2, 1, 4, 2, 10, 5);
  EXPECT_TRUE(s.contains(3, 2));
  EXPECT_FALSE(s.contains(3, 0));
  EXPECT_TRUE(s.contains(rc_pair{3, 1, rc_pair::cell}));
  EXPECT_FALSE(s.contains(rc_pair{3, 0, rc_pair::cell}));
  EXPECT_TRUE(s.contains(rc_pair{3, 0, rc_pair::row_header}));
  EXPECT_FALSE(s.contains(rc_pair{5, 0, rc_pair::row_header}));
  EXPECT_FALSE(s.contains(rc_pair{0, 1, rc_pair::column_header}));
  EXPECT_TRUE(s.is_in_single_column() == false && s.is_in_single_row() == false);
}

TEST(Rc_pair, IsMadeFromFltksContext)
{
  struct Case {
    long r, c;
    int context;
    rc_pair::Kind kind;
    long row, column;
  };
  constexpr Case cases[] = {
      {2, 3, 0x10, rc_pair::cell, 2, 3},
      {2, 0, 0x04, rc_pair::row_header, 2, 0},
      {0, 3, 0x08, rc_pair::column_header, 0, 3},
      {-5, 3, 0x10, rc_pair::no_part, -1, 3},
      {0, 0, 0x20, rc_pair::no_part, 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.context);
    auto const p = rc_pair::make(c.r, c.c, c.context);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.row, c.row);
    EXPECT_EQ(p.column, c.column);
  }
  // FLTK reports a row header in column 0: a position, not a bad one.
  EXPECT_TRUE(rc_pair::make(4, 0, 0x04).is_row_header());
  EXPECT_TRUE((rc_pair{1, 2, rc_pair::cell} == rc_pair{1, 2, rc_pair::row_header}));
}

}  // namespace
