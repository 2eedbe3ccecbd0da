#include "ravnbok_gui_base/window.hpp"

#include <vector>

#include "tests/ravnbok_gui_base/table_fixture.hpp"

// After GoogleTest: X11's macros would break it.
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

namespace {

class Window_with_a_table : public quorix::Window {
public:
  using quorix::Window::Window;
  void draw_whole(bool as_fltk)
  {
    damage(FL_DAMAGE_ALL);
    if (as_fltk)
      Fl_Window::draw();
    else
      draw();
  }
};

// The whole window drawn over a colour the window does not use.
std::vector<unsigned char> drawn_over_magenta(Window_with_a_table& window, bool as_fltk)
{
  return test_support::drawn_offscreen(window, [&] {
    fl_rectf(0, 0, window.w(), window.h(), fl_rgb_color(255, 0, 255));
    window.draw_whole(as_fltk);
  });
}

using Window_drawing = test_support::Gui_test;

// A window leaves its background unpainted under a table it shows: the
// table must paint every pixel of its box, in every layout, and the window
// must look as FLTK draws it.
TEST_F(Window_drawing, ShowsATableAsFltkDrawsItWithoutPaintingItsBackgroundUnderIt)
{
  struct Case {
    bool row_header, column_header;
    long rows;
    int first_column_width;
    bool table_shown;
  };
  Case const cases[] = {
      {true, true, 3, 0, true},      // room below the rows, header corner
      {false, true, 40, 0, true},    // a rows' scroll bar
      {true, false, 40, 900, true},  // both scroll bars and their corner
      {false, false, 2, 900, true},  // a columns' scroll bar only
      {true, true, 3, 0, false},     // a hidden table: the window paints its box
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row_header << c.column_header << " " << c.rows << " "
                                    << c.first_column_width << " " << c.table_shown);
    auto& shown = make_window<Window_with_a_table>(640, 400, u8"Tabel");
    shown.color(fl_rgb_color(200, 220, 240));
    shown.begin();
    auto* const group = new Fl_Group(0, 0, 640, 400);
    auto* const t = quorix::add_widget<test_support::Recording_table>(10, 10, 620, 300, 4,
                                                                       quorix::Expanding_input_table::row_select)
                        .get();
    group->end();
    shown.end();
    t->row_header(c.row_header ? 1 : 0);
    t->col_header(c.column_header ? 1 : 0);
    for (long column = 0; column < 4; ++column)
      t->set_column_data(column, u8"Kolonne", u8"", FL_ALIGN_LEFT, 10, nullptr, 0);
    for (long r = 0; r < c.rows; ++r) t->add_row({u8"tekst", u8"1,5", u8"2024-01-01", u8"note"});
    if (c.first_column_width > 0) t->col_width(0, c.first_column_width);
    if (!c.table_shown) group->hide();
    show(shown);
    pump();
    auto const drawn = drawn_over_magenta(shown, false);
    long magenta = 0;
    for (std::size_t i = 0; i + 2 < drawn.size(); i += 3)
      if (drawn[i] == 255 && drawn[i + 1] == 0 && drawn[i + 2] == 255) ++magenta;
    EXPECT_EQ(magenta, 0);
    EXPECT_EQ(drawn, drawn_over_magenta(shown, true));
    shown.hide();
  }
}

}  // namespace
