#include "ravnbok_gui_base/line_display.hpp"

#include <memory>
#include <string>
#include <vector>

#include "tests/support_gui/gui_test.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

using namespace quorix;

namespace {

class Line_display_test : public test_support::Gui_test {
protected:
  Fl_Window& window = make_window<Fl_Window>(300, 200, "Linjer");
  Line_display* display = nullptr;
  int line_h = 0;

  // Room for two whole lines and a bit of a third.
  void SetUp() override
  {
    Gui_test::SetUp();
    line_h = fl_height(FL_HELVETICA, FL_NORMAL_SIZE);
    window.begin();
    display = new Line_display(10, 10, 280, 2 * line_h + line_h / 2 + Fl::box_dh(FL_DOWN_FRAME) + 2);
    window.end();
    show(window);
  }

  bool scrollbar_shown() const { return display->child(0)->visible() != 0; }

  void wheel(int lines)
  {
    Fl::e_x = display->x() + 20;
    Fl::e_y = display->y() + 5;
    Fl::e_dx = 0;
    Fl::e_dy = lines;
    Fl::handle(FL_MOUSEWHEEL, &window);
  }

  // Whether the line at this place in the view shows any ink: the text is
  // black on white.
  bool ink_in_line(int place)
  {
    int const y = display->y() + Fl::box_dy(FL_DOWN_FRAME) + 1 + place * line_h + line_h / 2;
    for (int x = display->x() + 4; x < display->x() + 60; ++x)
      if (test_support::shown_pixel(window, x, y)[0] < 128) return true;
    return false;
  }

  // The window's pixels once the display has drawn what its damage asks on
  // top of what `surface` holds.
  std::vector<unsigned char> drawn_on(Fl_Image_Surface& surface)
  {
    surface.set_current();
    display->draw();
    display->clear_damage();
    std::unique_ptr<Fl_RGB_Image> const image(surface.image());
    Fl_Display_Device::display_device()->set_current();
    auto const* const data = reinterpret_cast<unsigned char const*>(image->data()[0]);
    return {data, data + image->w() * image->h() * image->d()};
  }
};

TEST_F(Line_display_test, AScrollBarAppearsOnlyWhenTheLinesDoNotFit)
{
  display->set_value(u8"Kladden er i balance\n1000, Bank: D 150,00\n");
  EXPECT_EQ(display->get_value(), u8"Kladden er i balance\n1000, Bank: D 150,00\n");
  EXPECT_FALSE(scrollbar_shown());

  display->set_value(u8"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  EXPECT_TRUE(scrollbar_shown());
  wheel(3);
  EXPECT_EQ(display->top_line(), 3);
  wheel(20);
  EXPECT_EQ(display->top_line(), 8) << "the last line at the bottom of the view";

  // A shorter text is shown from where it fits.
  display->set_value(u8"0\n1\n2\n3\n");
  EXPECT_EQ(display->top_line(), 2);
  display->set_value(u8"0\n");
  EXPECT_EQ(display->top_line(), 0);
  EXPECT_FALSE(scrollbar_shown());
}

TEST_F(Line_display_test, LinesAreDrawnInTheirPlacesFromTheTopLine)
{
  display->set_value(u8"MMMMMMMM\n\nMMMMMMMM\n");
  ASSERT_TRUE(scrollbar_shown());
  EXPECT_TRUE(ink_in_line(0));
  EXPECT_FALSE(ink_in_line(1));
  wheel(1);
  EXPECT_FALSE(ink_in_line(0));
  EXPECT_TRUE(ink_in_line(1));
}

// A new text redraws only the lines in view that changed, and leaves the
// display as a whole redraw of the new text would.
TEST_F(Line_display_test, ANewTextRedrawsTheChangedLinesInViewOnly)
{
  struct Case {
    char const* what;
    std::u8string before, after;
    bool redrawn;
  };
  Case const cases[] = {
      {"the first line", u8"Kladden er i balance\n1000, Bank: D 10,00\n", u8"Kladden er ikke i balance; ubalancen er D 5,00\n1000, Bank: D 10,00\n", true},
      {"the second line shorter", u8"a\n1000, Bank: D 1.000,00\n", u8"a\n1000, Bank: D 1,00\n", true},
      {"the line cut off at the bottom", u8"a\nb\nMMMM\n", u8"a\nb\nWWWW\n", true},
      {"out of view", u8"a\nb\nc\nd\n", u8"a\nb\nc\nx\n", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Image_Surface surface(window.w(), window.h());
    display->set_value(c.before);
    display->damage(FL_DAMAGE_ALL);
    drawn_on(surface);
    display->set_value(c.after);
    EXPECT_EQ(display->damage() != 0, c.redrawn);
    EXPECT_EQ(display->damage() & FL_DAMAGE_ALL, 0) << "no whole redraw";
    auto const partly = drawn_on(surface);
    Fl_Image_Surface fresh(window.w(), window.h());
    display->damage(FL_DAMAGE_ALL);
    EXPECT_TRUE(partly == drawn_on(fresh));
  }
}

}  // namespace
