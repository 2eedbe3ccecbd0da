// The columns' widths and the view that shows the cursor's cell whole, with
// the editor over its cell.
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "tests/ravnbok_gui_base/grid_view_check.hpp"
#include "tests/ravnbok_gui_base/table_fixture.hpp"

using namespace quorix;
using test_support::Table_test;

namespace {

using Table_structure = Table_test;

TEST_F(Table_structure, ColumnsGetTheirWidthEditorAndHeader)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 0);
  EXPECT_EQ(t.col_width(1), look_and_feel.number_chars_to_pixel_width(13));
  EXPECT_EQ(t.children(), 3);  // the three editors, hidden until a cell is edited
  for (int i = 0; i < t.children(); ++i) EXPECT_FALSE(t.child(i)->visible());
  int const single = t.col_header_height();
  t.set_column_data(2, u8"bilags-", u8"nummer", FL_ALIGN_RIGHT, 8, nullptr, 0);
  t.set_column_data(3, u8"til", u8"(debet)", FL_ALIGN_RIGHT, 8, nullptr, 0);
  EXPECT_EQ(t.col_header_height(), 2 * single);
}

TEST_F(Table_structure, AutoFitColumnsShareTheWidthTheOthersLeave)
{
  // A data area of exactly 600 pixels: the table's thin frame takes one on each side.
  window.begin();
  Expanding_input_table t(10, 10, 602, 200, 4, Expanding_input_table::display_only);
  t.col_resize_min(20);
  t.col_width(0, 100);
  t.col_width(1, 150);
  t.set_auto_fit_column(2);
  t.set_auto_fit_column(3);
  window.end();
  EXPECT_EQ(t.col_width(2), 175);
  EXPECT_EQ(t.col_width(3), 175);

  t.col_width(0, 500);
  t.col_width(1, 500);
  t.fit_columns();
  EXPECT_EQ(t.col_width(2), 20);
  EXPECT_EQ(t.col_width(3), 20);

  // The vertical scroll bar narrows them together.
  t.col_width(0, 100);
  t.col_width(1, 150);
  t.fit_columns();
  t.rows(100);
  int const narrowed = (600 - Fl::scrollbar_size() - 250) / 2;
  EXPECT_EQ(t.col_width(2), narrowed);
  EXPECT_EQ(t.col_width(3), narrowed);
}

TEST_F(Table_structure, ColumnsResizedAndRowsAddedInAScrolledTableKeepItsHeightAndTopRow)
{
  // FLTK sums the rows' heights from the top row it keeps; a column's new
  // width or added rows must leave the sum right, and the top row and its
  // place as they were.
  struct Measured_table : Expanding_input_table {
    using Expanding_input_table::Expanding_input_table;
    int height() const { return table_h; }
    int data_width() const { return tiw; }
    int top_row_offset() { return row_top(toprow) - tiy; }
    int last_row_gap() { return tiy + tih - row_top(rows() - 1) - row_height(rows() - 1); }
    int row_top(int row)
    {
      int x = 0, y = 0, w = 0, h = 0;
      find_cell(CONTEXT_CELL, row, 0, x, y, w, h);
      return y;
    }
  };
  window.begin();
  Measured_table t(10, 10, 602, 200, 4, Expanding_input_table::display_only);
  t.col_resize_min(20);
  t.set_auto_fit_column(3);
  window.end();
  t.rows(1000);
  t.row_position(600);
  auto const unchanged = [&t] {
    EXPECT_EQ(t.height(), 1000 * t.row_height(0));
    EXPECT_EQ(t.row_position(), 600);
    EXPECT_EQ(t.top_row_offset(), 0);
  };
  for (int width : {120, 90, 90}) {
    SCOPED_TRACE(width);
    t.set_column_width(0, width);
    EXPECT_EQ(t.col_width(0), width);
    unchanged();
  }
  // The auto-fit column follows the table's new width.
  t.resize(10, 10, 502, 200);
  EXPECT_EQ(t.col_width(0) + t.col_width(1) + t.col_width(2) + t.col_width(3), t.data_width());
  unchanged();
  // The last row scrolls to the bottom, and no further.
  t.row_position(999);
  EXPECT_EQ(t.last_row_gap(), 0);

  // Rows added to a scrolled table, and rows added to an empty one.
  t.row_position(600);
  t.rows(1500);
  EXPECT_EQ(t.height(), 1500 * t.row_height(0));
  EXPECT_EQ(t.row_position(), 600);
  EXPECT_EQ(t.top_row_offset(), 0);
  t.add_rows(500);
  EXPECT_EQ(t.height(), 2000 * t.row_height(0));
  t.row_position(1999);
  EXPECT_EQ(t.last_row_gap(), 0);
  t.rows(0);
  EXPECT_EQ(t.height(), 0);
  t.rows(700);
  EXPECT_EQ(t.height(), 700 * t.row_height(0));
  EXPECT_EQ(t.row_height(699), t.row_height(0));
}

TEST_F(Table_structure, AColumnSizedToItsTextsIsAsWideAsTheWidestLineNeeds)
{
  // A column of fixed width takes the width its texts need.
  auto& t = make_table(Expanding_input_table::display_only, 0);
  std::vector<std::u8string> const texts = {u8"Æblegården ApS", u8"kort\nen meget længere anden linje", u8"€ 1.000 – “pris”",
                                            u8"tab\tmellem", u8"WWWWWWWWWWWW", u8""};
  t.size_column_to(3, texts);
  int widest = t.cell_width_for(t.get_column_layout(3).heading);
  for (auto const* line : {u8"Æblegården ApS", u8"kort", u8"en meget længere anden linje", u8"€ 1.000 – “pris”",
                           u8"tab\tmellem", u8"WWWWWWWWWWWW"})
    widest = std::max(widest, t.cell_width_for(line));
  EXPECT_EQ(t.col_width(3), widest);
  // Each text alone, the widest line of it.
  for (auto const* text : {u8"WWWWWWWWWWWW", u8"€ 1.000 – “pris”", u8"tab\tmellem"}) {
    SCOPED_TRACE(as_charptr(text));
    t.size_column_to(3, {text});
    EXPECT_EQ(t.col_width(3), std::max(t.cell_width_for(text), t.cell_width_for(t.get_column_layout(3).heading)));
  }
}

// One long text pushed the amounts and stamps off the window, and long
// stamps squeezed short texts: the columns that do not stretch are whole
// on the window, and the stretching ones share what they leave, those that
// need least whole. Only where the stretching columns' least widths do not
// fit does the grid scroll sideways, to its last column.
TEST_F(Table_structure, FixedColumnsAreWholeAndTheStretchingOnesShareWhatIsLeft)
{
  struct Scrolling_table : Expanding_input_table {
    using Expanding_input_table::Expanding_input_table;
    int data_width() const { return tiw; }
    int data_right() const { return tix + tiw; }
    bool scrolls_sideways() const { return hscrollbar->visible() != 0; }
    // As a user pulls the scroll bar to its end.
    void scroll_to_the_end()
    {
      hscrollbar->value(hscrollbar->maximum());
      hscrollbar->do_callback();
    }
  };
  using Row = std::vector<std::u8string>;
  std::u8string const long_text(217, u8'x');
  std::u8string const long_stamp =
      u8"2024-12-31T10:00:00Z|bogholder.mortensen|bogholder.mortensen@revisionskontoret-ravn.dk|regnskabsmaskinen";
  struct Case {
    char const* story;
    Row texts;
    Row stamps;
  };
  Case const cases[] = {
      {"a long text beside short stamps",
       {u8"Salg faktura 33328", long_text},
       {u8"2024-12-31T10:00:00Z|bo|bo@ravn.dk|mac"}},
      {"long stamps beside short texts", {u8"Salg faktura 33328"}, {long_stamp, u8"2024-12-31T10:00:00Z|bo"}},
      {"both long", {u8"Salg faktura 33328", long_text}, {long_stamp}},
  };
  for (double const zoom : {1.0, 1.4}) {
    SCOPED_TRACE(zoom);
    test_support::use_program_look_and_feel(zoom);
    auto const need = [](Row const& texts) {
      int widest = 0;
      for (auto const& text : texts) widest = std::max(widest, Expanding_input_table::cell_width_for(text));
      return widest;
    };
    Row const numbers{u8"33328", u8"7"}, amounts{u8"12.500,00", u8"-800,00"};
    int const fixed = need(numbers) + need(amounts);
    for (auto const& c : cases) {
      SCOPED_TRACE(c.story);
      int const text_need = need(c.texts), stamp_need = need(c.stamps);
      int const shorter = std::min(text_need, stamp_need);
      int const headings = Expanding_input_table::cell_width_for(u8"tekst") +
                           Expanding_input_table::cell_width_for(u8"bogført");
      auto const row = [&](std::size_t r) {
        return Row{numbers[r], c.texts[std::min(r, c.texts.size() - 1)], amounts[r],
                   c.stamps[std::min(r, c.stamps.size() - 1)]};
      };
      std::vector<Row> const rows{row(0), row(1)};
      auto const source = [&rows] {
        return formatted_rows(rows, [](Row const& row, std::vector<Plain_text_cell>& cells) {
          for (std::size_t i = 0; i < cells.size(); ++i) cells[i].text = row[i];
        });
      };
      enum Room { for_all, for_the_shorter, for_the_headings_only };
      for (auto const kind : {for_all, for_the_shorter, for_the_headings_only}) {
        int const room = kind == for_all           ? fixed + text_need + stamp_need + 10
                         : kind == for_the_shorter ? fixed + 2 * shorter + 20
                                                   : fixed + headings - 10;
        SCOPED_TRACE(room);
        window.begin();
        Scrolling_table t(10, 10, room + 2, 200, 4, Expanding_input_table::display_only);
        t.col_header(1);
        t.col_resize_min(20);
        t.set_column_data(0, u8"", u8"nr", FL_ALIGN_RIGHT, 3, nullptr, 0);
        t.set_column_data(1, u8"", u8"tekst", FL_ALIGN_LEFT, -25, nullptr, 0);
        t.set_column_data(2, u8"", u8"beløb", FL_ALIGN_RIGHT, 6, nullptr, 0);
        t.set_column_data(3, u8"", u8"bogført", FL_ALIGN_LEFT, -15, nullptr, 0);
        window.end();
        ASSERT_EQ(t.data_width(), room);
        t.show_rows(source(), every_text(*source(), 4));
        EXPECT_EQ(t.col_width(0), need(numbers));
        EXPECT_EQ(t.col_width(2), need(amounts));
        int const text_width = t.col_width(1), stamp_width = t.col_width(3);
        switch (kind) {
        case for_all:
          EXPECT_GE(text_width, text_need);
          EXPECT_GE(stamp_width, stamp_need);
          EXPECT_EQ(fixed + text_width + stamp_width, room) << "the stretching columns fill the room";
          break;
        case for_the_shorter:
          EXPECT_EQ(text_need < stamp_need ? text_width : stamp_width, shorter) << "the shorter is whole";
          EXPECT_EQ(fixed + text_width + stamp_width, room) << "the longer is cut to the rest";
          break;
        case for_the_headings_only:
          EXPECT_EQ(text_width + stamp_width, headings);
          break;
        }
        if (kind != for_the_headings_only) {
          EXPECT_FALSE(t.scrolls_sideways());
        } else {
          EXPECT_TRUE(t.scrolls_sideways());
          t.scroll_to_the_end();
          auto const last = t.cell_position_and_size(0, 3);
          EXPECT_GT(last.w, 0);
          EXPECT_LE(last.x + last.w, t.data_right()) << "the last column is cut";
        }
      }
    }
  }
  test_support::use_program_look_and_feel(1.0);
}

// The columns were sized from the 32 texts longest in bytes, and capitals,
// wider than the Danish texts longer in bytes, were cut ("…WWW KVART"): a
// long list is measured as drawn, longest first, only until no text after
// can be wider, one fills what its column can be, or what it may still need
// no longer changes the columns' widths. Its columns are as wide as where
// every text is measured, at every width of the grid, filled at that width
// or grown and shrunk to it.
TEST_F(Table_structure, ALongListIsMeasuredAsDrawnAsFarAsItsColumnCanBeWide)
{
  using Texts = std::vector<std::u8string>;
  auto const repeated = [](std::u8string const& text, int times) {
    std::u8string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
  };
  Texts danish;
  for (int n = 10; n < 50; ++n) danish.push_back(u8"købt kaffe og æbler på tørvej, bilag " + to_u8string(1000 + n));
  Texts const stamps = {u8"2024-01-01T16:42:07Z|bo|bo@ravn.dk|mac", u8"2024-01-02T09:00:00Z|WW|WW@ravn.dk|mac",
                        u8"2024-01-03T10:00:00Z|a|a@b.dk|pc"};
  struct Case {
    char const* story;
    Texts texts;
  };
  Case const cases[] = {
      {"capitals shorter in bytes than forty Danish texts",
       [&] {
         auto texts = danish;
         texts.push_back(u8"HUSLEJE MAJ MØDELOKALE WWW KVARTAL IV");
         return texts;
       }()},
      // FLTK draws a byte that is not UTF-8 as a sign of its own, "‰" the
      // widest of them.
      {"bytes that are not UTF-8",
       [&] {
         Texts texts;
         for (int n = 31; n <= 40; ++n) texts.push_back(repeated(u8"m", n));
         texts.push_back(repeated(u8"\x89", 30));
         return texts;
       }()},
      {"lines measured each", {u8"kort\nen meget længere anden linje", repeated(u8"i", 40)}},
      {"characters beyond Latin-1", {u8"€ 1.000 – “pris” ☕ 🍰 ΑΒΓ", repeated(u8"l", 30), u8"A\u030A"}},
      {"short texts", {u8"Husleje", u8"Leje", u8"WWW"}},
      {"none", {}},
  };
  // As a journal gives them: longest in bytes first.
  auto const longest = [](Texts texts) {
    auto sorted = std::make_shared<Texts>(std::move(texts));
    std::stable_sort(sorted->begin(), sorted->end(), [](auto const& a, auto const& b) { return a.size() > b.size(); });
    return [sorted](std::size_t n) {
      return std::vector<std::u8string_view>(sorted->begin(), sorted->begin() + std::min(n, sorted->size()));
    };
  };
  auto const no_rows = [] { return counted_rows(0, [](long, std::vector<Plain_text_cell>&) {}); };
  for (double const zoom : {1.0, 1.4}) {
    SCOPED_TRACE(zoom);
    test_support::use_program_look_and_feel(zoom);
    for (auto const& c : cases) {
      SCOPED_TRACE(c.story);
      // The texts and the stamps as long lists, or measured every one.
      auto const bounds = [&](bool every_one) {
        Widest_texts bounds(3);
        if (every_one) {
          // An empty list still bounds its column by its heading.
          bounds[1].texts = c.texts.empty() ? Texts{u8""} : c.texts;
          bounds[2].texts = stamps;
        } else {
          bounds[1].longest.push_back(longest(c.texts));
          bounds[2].longest.push_back(longest(stamps));
        }
        return bounds;
      };
      auto const filled = [&](bool every_one, int width) {
        window.begin();
        auto t = std::make_unique<Expanding_input_table>(10, 10, width, 200, 3, Expanding_input_table::display_only);
        t->col_resize_min(20);
        t->set_column_data(0, u8"", u8"nr", FL_ALIGN_RIGHT, 3, nullptr, 0);
        t->set_column_data(1, u8"", u8"tekst", FL_ALIGN_LEFT, -25, nullptr, 0);
        t->set_column_data(2, u8"", u8"bogført", FL_ALIGN_LEFT, -10, nullptr, 0);
        window.end();
        t->show_rows(no_rows(), bounds(every_one));
        return t;
      };
      auto const widths = [](Expanding_input_table& t) {
        return std::vector<int>{t.col_width(0), t.col_width(1), t.col_width(2)};
      };
      auto const plain = filled(true, 40);
      int const whole = plain->width_for_whole_content();
      auto const grown = filled(false, 40);
      // Every width from too narrow for any text to room to spare, one
      // pixel at a time: up, and down again.
      std::vector<int> sweep;
      for (int width = 40; width <= whole + 60; ++width) sweep.push_back(width);
      for (int width = whole + 60; width >= 40; width -= 7) sweep.push_back(width);
      for (int const width : sweep) {
        SCOPED_TRACE(width);
        plain->resize(10, 10, width, 200);
        grown->resize(10, 10, width, 200);
        EXPECT_EQ(widths(*grown), widths(*plain));
        EXPECT_EQ(widths(*filled(false, width)), widths(*plain));
        if (::testing::Test::HasFailure()) break;
      }
      // Wide enough for all: every line whole, as fl_width measures it.
      int need = Expanding_input_table::cell_width_for(u8"tekst");
      for (auto const& text : c.texts)
        for (std::size_t start = 0; start <= text.size();) {
          auto const end = std::min(text.find(u8'\n', start), text.size());
          need = std::max(need, Expanding_input_table::cell_width_for(text.substr(start, end - start)));
          start = end + 1;
        }
      EXPECT_EQ(plain->content_width(1), need);
      grown->resize(10, 10, whole, 200);
      EXPECT_GE(grown->col_width(1), need);
    }
  }
  test_support::use_program_look_and_feel(1.0);
}

// Columns described after the flexible one once kept FLTK's default width
// in its share, and the last column was pushed out of view.
TEST_F(Table_structure, AFlexibleColumnDescribedFirstSharesWhatTheLaterOnesLeave)
{
  window.begin();
  Expanding_input_table t(10, 10, 602, 200, 3, Expanding_input_table::display_only);
  t.col_resize_min(20);
  t.set_column_data(0, u8"Tekst", u8"", FL_ALIGN_LEFT, -20, nullptr, 0);
  t.set_column_data(1, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, nullptr, 0);
  t.set_column_data(2, u8"Dato", u8"", FL_ALIGN_LEFT, 10, nullptr, 0);
  window.end();
  EXPECT_EQ(t.col_width(0) + t.col_width(1) + t.col_width(2), 600);
}

// A column dragged narrower by hand left its room empty beside the grid
// while a stretching column beside it stayed cut: the room goes to the
// stretching columns, as at every other resize, and a stretching column
// dragged keeps the width it was given.
TEST_F(Table_structure, AColumnDraggedNarrowerGivesItsRoomToTheStretchingColumns)
{
  auto& t = make_table(Expanding_input_table::display_only, 3);
  t.set_auto_fit_column(3);
  show_table();
  auto const drag_border = [&](long column, int by) {
    auto const heading = t.cell_position_and_size(rc_pair{0, column, rc_pair::column_header});
    Fl::e_x = heading.x + heading.w - 1;
    Fl::e_y = heading.y + heading.h / 2;
    Fl::e_x_root = window.x() + Fl::e_x;
    Fl::e_y_root = window.y() + Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = 0;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, &window);
    Fl::e_x += by;
    Fl::e_x_root += by;
    Fl::handle(FL_DRAG, &window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, &window);
    pump();
  };
  auto const widths = [&] {
    std::vector<int> all;
    for (int c = 0; c < 4; ++c) all.push_back(t.col_width(c));
    return all;
  };
  auto const room = [&] { return test_support::cells_area(t).right - test_support::cells_area(t).left; };
  auto const filled = [&] {
    auto const all = widths();
    return std::accumulate(all.begin(), all.end(), 0);
  };
  auto const before = widths();
  ASSERT_EQ(filled(), room());

  drag_border(1, -40);
  auto const after_amount = widths();
  EXPECT_EQ(after_amount[1], before[1] - 40);
  EXPECT_EQ(after_amount[2], before[2]);
  EXPECT_EQ(after_amount[0] + after_amount[3], before[0] + before[3] + 40);
  EXPECT_EQ(filled(), room()) << "the room the amounts gave up is the stretching columns'";

  drag_border(0, -30);
  auto const after_text = widths();
  EXPECT_EQ(after_text[0], after_amount[0] - 30) << "a stretching column keeps the width it is dragged to";
  EXPECT_EQ(after_text[3], after_amount[3] + 30);
  EXPECT_EQ(filled(), room());

  t.resize(t.x(), t.y(), t.w() - 50, t.h());
  pump();
  EXPECT_EQ(t.col_width(0), after_text[0]);
  EXPECT_EQ(t.col_width(1), after_text[1]);
  EXPECT_EQ(filled(), room()) << "the other stretching column follows the grid's width";
}

using Table_cursor = Table_test;

TEST_F(Table_cursor, TheViewScrollsOnlyToShowTheCursor)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 100);
  show_table();
  t.cursor_to(5, 0);
  EXPECT_EQ(t.row_position(), 0);
  t.cursor_to(60, 0);
  EXPECT_EQ(t.row_position(), 60);
  t.select_to_home();
  EXPECT_EQ(t.row_position(), 0);
}

using Table_editing = Table_test;

// A text longer than its cell showed only its end in the editor while it was
// typed: the editor spans the cells to its right, then to its left, inside
// the view, as far as the text needs, and the cells it covered are drawn
// again once it is done.
TEST_F(Table_editing, ALongTextShowsWholeInItsEditorWhileTyped)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  auto const area = test_support::cells_area(t);
  struct Case {
    char const* story;
    rc_pair cell;
    int characters;
  };
  Case const cases[] = {
      {"as wide as its cell", {1, 0}, 3},
      {"over the cells to its right", {1, 0}, 40},
      {"from the view's left edge to its right", {1, 0}, 200},
      {"over the cells to its left", {1, 2}, 40},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.story);
    t.cursor_to(c.cell);
    pump();
    type("Start" + std::string(static_cast<std::size_t>(c.characters), 'x') + "slut");
    pump();
    ASSERT_TRUE(t.editing());
    auto const cell = t.cell_position_and_size(c.cell);
    auto const editor = t.get_editor_position();
    auto* const field = t.get_current_input_field();
    EXPECT_EQ((std::vector<int>{field->x(), field->y(), field->w(), field->h()}),
              (std::vector<int>{editor.x, editor.y, editor.w, editor.h}));
    EXPECT_EQ(editor.y, cell.y);
    EXPECT_EQ(editor.h, cell.h);
    EXPECT_LE(editor.x, cell.x);
    EXPECT_GE(editor.x + editor.w, cell.x + cell.w);
    EXPECT_GE(editor.x, area.left);
    EXPECT_LE(editor.x + editor.w, area.right);
    if (field->width_for_value() <= area.right - area.left) {
      EXPECT_GE(editor.w, field->width_for_value());
    } else {
      EXPECT_EQ(editor.w, area.right - area.left);
    }
    if (c.characters <= 3) {
      EXPECT_EQ(editor, cell);
    }
    screenshot(window, std::to_string(c.cell.column) + "-" + std::to_string(c.characters));
    // A click on the editor beside its cell places the insertion point.
    click_at(editor.x + editor.w - 5, editor.y + editor.h / 2);
    EXPECT_TRUE(t.editing());
    // Left, the cells it covered are drawn again.
    t.drawn.clear();
    press_tab(window);
    pump();
    EXPECT_FALSE(t.editing());
    for (long column = 0; column < 4; ++column) {
      auto const beside = t.cell_position_and_size(c.cell.row, column);
      if (beside.x < editor.x + editor.w && editor.x < beside.x + beside.w) {
        EXPECT_NE(std::find(t.drawn.begin(), t.drawn.end(), rc_pair{c.cell.row, column}), t.drawn.end()) << column;
      }
    }
  }
  // F2 on a cell that cuts its text shows all of it that the view can.
  t.cursor_to(1, 0);
  key(FL_F + 2);
  pump();
  ASSERT_TRUE(t.editing());
  EXPECT_EQ(t.get_editor_position().x, area.left);
  EXPECT_EQ(t.get_editor_position().w, area.right - area.left);
  screenshot(window, "F2");
  key(FL_Escape, 0, "\033");
  // Shortened as it is typed, it gives the cells back.
  t.cursor_to(1, 0);
  type(std::string(40, 'x'));
  pump();
  int const wide = t.get_editor_position().w;
  for (int i = 0; i < 38; ++i) key(FL_BackSpace, 0, "\b");
  pump();
  EXPECT_LT(t.get_editor_position().w, wide);
  EXPECT_EQ(t.get_editor_position(), t.cell_position_and_size(1, 0));
}

TEST_F(Table_editing, TheEditorFollowsItsCellWhenTheTableScrolls)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 100);
  show_table();
  t.cursor_to(3, 0);
  t.start_editing(3, 0, u8"x");
  auto const before = t.get_editor_position();
  t.row_position(2);
  pump();
  EXPECT_EQ(t.get_editor_position().y, before.y - 2 * look_and_feel.row_height);
  EXPECT_EQ(t.get_current_input_field()->y(), t.get_editor_position().y);
}

}  // namespace
