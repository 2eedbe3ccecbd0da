/*
 * Derives colours and pixel sizes from a font size, a monitor scaling and a zoom. The measuring
 * constructor first fixes the scaled font size, then selects and measures the font, and the later
 * sizes build on those results, so its statements depend on their order. A new zoom runs that
 * constructor again, while FLTK's own colours change only through a separate call.
 */
#include "ravnbok_gui_base/look_and_feel.hpp"

#include <cmath>
#include <string>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <gsl/narrow>

#include "quorix/oops.hpp"
#include "ravnbok_gui_base/internal/group_area.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {

// The default constructor measures nothing, so this global can be built before main without
// opening a display.
Look_and_feel look_and_feel;

int int_round_down(double x) { return gsl::narrow<int>(std::floor(x)); }

Colour::operator unsigned() const { return fl_rgb_color(to_uchar(red), to_uchar(green), to_uchar(blue)); }

unsigned char Colour::to_uchar(int component) { return gsl::narrow<unsigned char>(component); }

// Only normal, inverse and window follow the background arguments; the other pairs keep fixed
// backgrounds, and information and warning ignore the text colour as well.
Colour_list::Colour_list(Colour f, Colour b, Colour i)
    : normal{f, i},
      error{f, colour::light_red},
      inverse{i, f},
      inactive{f, colour::light_grey},
      cursor{f, colour::light_yellow},
      inactive_cursor{f, colour::light_blue},
      selected{f, colour::darker_grey},
      inactive_selected{f, colour::darker_grey},
      window{f, b},
      highlight{f, colour::light_green},
      information{colour::darker_blue, colour::white},
      warning{colour::red, colour::white}
{
}

Look_and_feel::Look_and_feel() = default;

Look_and_feel::Look_and_feel(int font_, int font_size, non_negative_double monitor_scaling_,
                             non_negative_double zoom_factor_, Colour foreground_, Colour background_,
                             Colour background2_, Windows_int_resources resources_)
    : monitor_scaling(monitor_scaling_),
      zoom_factor(zoom_factor_),
      font(font_),
      font_size_(font_size),
      foreground(foreground_),
      background(background_),
      background2(background2_),
      resources(resources_)
{
  fl_open_display();
  // Rounded once, on the whole product: 12 at scaling 1.5 and zoom 1.25 is 22.5 and gives 22. Row
  // height, margins and buttons derive from this rounded value, so 12 gives rows of 19 and a
  // margin of 3.
  scaled_font_size = int_round_down(font_size_ * monitor_scaling.value() * zoom_factor.value());
  // Selected and left so: fl_height(font, size) would select the font before
  // it back afterwards, and open that font too.
  fl_font(font, scaled_font_size);
  font_height = fl_height();
  row_height = int_round_down(1.6 * scaled_font_size);
  colours = Colour_list(foreground, background, background2);
  print_width_chars = 132;
  field_width = Field_width_chars();
  box_style = Box_style();
  margin_x = int_round_down(0.3 * scaled_font_size);
  margin_y = 0;
  spacing_x = int_round_down(0.8 * scaled_font_size);
  line_step = int_round_down(1.6 * font_height);
  // Measures with the members font and scaled_font_size, so both must be set by now.
  narrow_width = number_chars_to_pixel_width(10);
  general_width = number_chars_to_pixel_width(15);
  wide_width = number_chars_to_pixel_width(25);
  extra_wide_width = number_chars_to_pixel_width(40);
  text_width = number_chars_to_pixel_width(50);
  long_text_width = number_chars_to_pixel_width(70);
  date_width = number_chars_to_pixel_width(10);
  button_height = int_round_down(1.7 * scaled_font_size);
  // Needs margin_x, extra_wide_width and line_step, all computed above.
  panel_width = 2 * margin_x + 3 * extra_wide_width + 3 * line_step;
  // Follows the screen and not the font, so a zoom leaves it alone: a height of 1080 gives 720.
  panel_height = int_round_down(Fl::h() * 2.0 / 3.0);
  menu_bar_height = platform_menu_bar_height(button_height);
  choice_min_width = 2 * margin_x + number_chars_to_pixel_width(60);
  dialogue_width = 2 * margin_x + number_chars_to_pixel_width(100);
  wide_dialogue_width = 2 * margin_x + number_chars_to_pixel_width(160);
  button_area_height = int_round_down(3.5 * line_step);
  tall_button_area_height = int_round_down(5.0 * line_step);
  dialogue_height = 2 * margin_y + 10 * row_height + button_area_height;
  icon_width = 5 * scaled_font_size;
  icon_height = 5 * scaled_font_size;
  icon_font = FL_TIMES_BOLD;
  icon_font_size = 4 * scaled_font_size;
  // Checked last, as the record has always been: every field is derived by now.
  oops::precondition(font_size_ > 0, "Look_and_feel", "font_size_ > 0");
}

// Leaves the given font selected in FLTK, so a caller that draws afterwards must select its own
// again. n must not be below -2, or the count turns into a huge unsigned length.
int Look_and_feel::number_chars_to_pixel_width(int font, int size, int n)
{
  fl_font(font, size);
  std::string const digits(static_cast<std::size_t>(n + 2), '0');
  int dx = 0;
  int dy = 0;
  int w = 0;
  int h = 0;
  fl_text_extents(digits.c_str(), dx, dy, w, h);
  return w;
}

int Look_and_feel::number_chars_to_pixel_width(int n) const
{
  return number_chars_to_pixel_width(font, scaled_font_size, n);
}

void Look_and_feel::font_select() const { fl_font(font, scaled_font_size); }

Area Look_and_feel::inner_area_of(gsl::not_null<Fl_Group const*> group) const
{
  auto const own = internal::own_area_of(*group);
  return {own.x + margin_x, own.y + margin_y, own.w - 2 * margin_x, own.h - 2 * margin_y};
}

// Needs a group under construction: not_null does not accept a null current group.
Area Look_and_feel::inner_area_of_current_group() const { return inner_area_of(Fl_Group::current()); }

// Passes the unscaled font_size_, so zooms replace each other instead of multiplying: 12 at zoom
// 1.5 and then 2 gives 24, not 36. The new record is complete before it is assigned, so an
// exception while measuring leaves the old one in place.
void Look_and_feel::change_zoom_factor(non_negative_double zoom)
{
  *this = Look_and_feel(font, font_size_, monitor_scaling, zoom, foreground, background, background2, resources);
}

Look_and_feel program_look_and_feel(non_negative_double zoom)
{
  return Look_and_feel(0, 12, non_negative_double(screen_scaling(), non_negative_double()), zoom, colour::black,
                       Colour{212, 227, 247}, colour::white, {});
}

void Look_and_feel::init_fltk_colours() const
{
  Fl::background(Colour::to_uchar(background.red), Colour::to_uchar(background.green),
                 Colour::to_uchar(background.blue));
  Fl::background2(Colour::to_uchar(background2.red), Colour::to_uchar(background2.green),
                  Colour::to_uchar(background2.blue));
  // Set last, because Fl::background2 also adjusts FLTK's foreground colour for contrast.
  Fl::foreground(Colour::to_uchar(foreground.red), Colour::to_uchar(foreground.green),
                 Colour::to_uchar(foreground.blue));
}

}  // namespace quorix
