/*
 * Checks the sizes and colours that are derived from a base font size, a zoom and a monitor
 * scaling. Tests of the measured sizes first call use_program_look_and_feel, which sets the shared
 * look_and_feel record, and then read that record, so the call has to come before the
 * expectations. Sizes that follow from the font size alone are expected as plain numbers, while
 * text widths are measured again through FLTK. The colour tests and the test of the default record
 * build their own objects and leave the shared one alone.
 */
#include "ravnbok_gui_base/look_and_feel.hpp"

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <gsl/narrow>

#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

// Selects FLTK's current font first, because fl_text_extents measures with whatever font is set.
// The result is the width of the inked box, not the advance width; the offsets and the height are
// filled in and dropped.
int measured_width(int size, char const* text)
{
  fl_font(0, size);
  int dx = 0, dy = 0, w = 0, h = 0;
  fl_text_extents(text, dx, dy, w, h);
  return w;
}

}  // namespace

TEST(Look_and_feel, DerivedSizesAtZoomOneAndOnePointFour)
{
  struct Case {
    double zoom;
    int scaled, row, button, margin, spacing;
  };
  // The scaled size is 12 times the zoom with the fraction dropped: 1.4 gives 16.8 and so 16, 0.8
  // gives 9.6 and so 9.
  constexpr Case cases[] = {{1.0, 12, 19, 20, 3, 9}, {1.4, 16, 25, 27, 4, 12}, {0.8, 9, 14, 15, 2, 7}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.zoom);
    test_support::use_program_look_and_feel(c.zoom);
    auto const& lf = look_and_feel;
    EXPECT_EQ(lf.scaled_font_size, c.scaled);
    EXPECT_EQ(lf.row_height, c.row);
    EXPECT_EQ(lf.button_height, c.button);
    EXPECT_EQ(lf.margin_x, c.margin);
    EXPECT_EQ(lf.margin_y, 0);
    EXPECT_EQ(lf.spacing_x, c.spacing);
    EXPECT_EQ(lf.font_height, fl_height(0, c.scaled));
    // The product is cut, not rounded: a font height of 16 would give 25.6 and so a step of 25.
    EXPECT_EQ(lf.line_step, int(1.6 * lf.font_height));
    // Widths are measured on this machine's fonts, never copied numbers.
    EXPECT_EQ(lf.narrow_width, measured_width(c.scaled, "000000000000"));
    EXPECT_EQ(lf.date_width, lf.narrow_width);
    EXPECT_EQ(lf.general_width, measured_width(c.scaled, "00000000000000000"));
    EXPECT_LT(lf.narrow_width, lf.general_width);
    EXPECT_LT(lf.general_width, lf.wide_width);
    EXPECT_LT(lf.wide_width, lf.extra_wide_width);
    EXPECT_LT(lf.extra_wide_width, lf.text_width);
    EXPECT_LT(lf.text_width, lf.long_text_width);
    // Sane for a form: a field line is taller than a button, and a digit
    // is at least a few pixels wide.
    EXPECT_GT(lf.line_step, lf.button_height);
    // The narrow width is that of twelve digits, so this floor of 48 pixels asks for four pixels a
    // digit.
    EXPECT_GE(lf.narrow_width, 12 * 4);
    EXPECT_EQ(lf.panel_width, 2 * lf.margin_x + 3 * lf.extra_wide_width + 3 * lf.line_step);
    EXPECT_EQ(lf.panel_height, Fl::h() * 2 / 3);
    EXPECT_EQ(lf.menu_bar_height, lf.button_height);
    EXPECT_EQ(lf.choice_min_width, 2 * lf.margin_x + lf.number_chars_to_pixel_width(60));
    EXPECT_EQ(lf.dialogue_width, 2 * lf.margin_x + lf.number_chars_to_pixel_width(100));
    EXPECT_EQ(lf.wide_dialogue_width, 2 * lf.margin_x + lf.number_chars_to_pixel_width(160));
    EXPECT_EQ(lf.button_area_height, int(3.5 * lf.line_step));
    EXPECT_EQ(lf.tall_button_area_height, 5 * lf.line_step);
    EXPECT_EQ(lf.dialogue_height, 10 * lf.row_height + lf.button_area_height);
    // The standard dialogue, every selection window among them, opens
    // inside the main window.
    EXPECT_LE(lf.dialogue_width, lf.panel_width);
    EXPECT_LE(lf.dialogue_height, lf.panel_height + lf.menu_bar_height);
    EXPECT_EQ(lf.icon_width, 5 * c.scaled);
    EXPECT_EQ(lf.icon_font_size, 4 * c.scaled);
    EXPECT_EQ(lf.icon_font, FL_TIMES_BOLD);
  }
}

TEST(Look_and_feel, ZeroCharactersMeasureTwoDigits)
{
  test_support::use_program_look_and_feel();
  // A count of zero still gives the width of two digits, so a field sized from it does not
  // collapse to nothing.
  EXPECT_EQ(look_and_feel.number_chars_to_pixel_width(0), measured_width(12, "00"));
  EXPECT_GT(look_and_feel.number_chars_to_pixel_width(0), 0);
}

TEST(Look_and_feel, ChangingTheZoomKeepsTheOtherInputs)
{
  test_support::use_program_look_and_feel();
  look_and_feel.monitor_scaling = non_negative_double(1.25, {});
  look_and_feel.change_zoom_factor(non_negative_double(1.2, {}));
  EXPECT_EQ(look_and_feel.monitor_scaling.value(), 1.25);
  EXPECT_EQ(look_and_feel.zoom_factor.value(), 1.2);
  // Both factors must take part: 12 * 1.25 * 1.2 is 18, whereas the zoom alone would give 14.4 and
  // so 14.
  EXPECT_EQ(look_and_feel.scaled_font_size, 18);
  EXPECT_EQ(look_and_feel.background, (Colour{212, 227, 247}));
  EXPECT_EQ(look_and_feel.colours.window, (Colour_set{colour::black, Colour{212, 227, 247}}));
}

TEST(Look_and_feel, ColourListFromTheThreeBaseColours)
{
  Colour_list const list(colour::black, Colour{212, 227, 247}, colour::white);
  // The normal set pairs the first colour with the third; the second one, the window background,
  // has no part in it.
  EXPECT_EQ(list.normal, (Colour_set{colour::black, colour::white}));
  EXPECT_EQ(list.inverse, list.normal.reversed());
  EXPECT_EQ(list.error.background, colour::light_red);
  EXPECT_EQ(list.cursor.background, colour::light_yellow);
  EXPECT_EQ(list.inactive_cursor.background, colour::light_blue);
  EXPECT_EQ(list.information, (Colour_set{colour::darker_blue, colour::white}));
  EXPECT_EQ(list.warning, (Colour_set{colour::red, colour::white}));
}

TEST(Look_and_feel, ColourComponentsOutsideAByteAreRefusedNotWrapped)
{
  EXPECT_EQ(unsigned(Colour{255, 0, 128}), fl_rgb_color(255, 0, 128));
  // A plain cast to a byte would turn 256 into 0 and -1 into 255, giving a wrong colour without
  // notice; the conversion throws instead.
  EXPECT_THROW((void)unsigned(Colour{256, 0, 0}), gsl::narrowing_error);
  EXPECT_THROW((void)unsigned(Colour{0, -1, 0}), gsl::narrowing_error);
}

TEST(Look_and_feel, DefaultRecordIsTheUnmeasuredOne)
{
  Look_and_feel const lf;
  EXPECT_EQ(lf.font_size_, 12);
  // Zero shows that nothing has been scaled yet, although the base size is already 12.
  EXPECT_EQ(lf.scaled_font_size, 0);
  EXPECT_EQ(lf.button_height, 18);
  EXPECT_EQ(lf.panel_width, 300);
  EXPECT_EQ(lf.panel_height, 300);
  EXPECT_EQ(lf.print_width_chars, 132);
  EXPECT_EQ(lf.field_width.account_input, -16);
  EXPECT_EQ(lf.box_style.cursor_frame, 14);
  EXPECT_EQ(lf.colours.normal, (Colour_set{colour::black, colour::white}));
  EXPECT_EQ(lf.colours.warning, (Colour_set{colour::black, colour::white}));
}

TEST(Look_and_feel, InnerAreaInsetsOnlySideways)
{
  test_support::use_program_look_and_feel();
  Fl_Window window(400, 300);
  Fl_Group group(100, 50, 200, 100);
  group.end();
  window.end();
  // With a margin of 3 the left edge moves from 100 to 103 and the width shrinks by 6 to 194; the
  // vertical margin is 0, so y and height stay.
  EXPECT_EQ(look_and_feel.inner_area_of(&group), (Area{103, 50, 194, 100}));
  // A window's children are placed from its own corner, wherever it stands.
  window.position(500, 400);
  // The window's position of 500, 400 does not enter: x is the margin alone, and the width is 400
  // - 6.
  EXPECT_EQ(look_and_feel.inner_area_of(&window), (Area{3, 0, 394, 300}));
}

TEST(Look_and_feelDeathTest, BaseFontSizeOfZeroIsFatal)
{
  // This style runs the test program afresh for the child process instead of only forking, which
  // matters once a GUI library may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((Look_and_feel(0, 0, non_negative_double(1.0, {}), non_negative_double(1.0, {}), colour::black,
                             colour::white, colour::white, {})),
              testing::ExitedWithCode(1), "Fejl detekteret i Look_and_feel: indgangsbetingelse ikke opfyldt:\nfont_size_ > 0");
}
