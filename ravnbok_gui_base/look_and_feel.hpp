// How the user interface looks: one process-wide record holding the font,
// the zoom, the colours and every standard size, all derived once from the
// font as this machine's display measures it. Nothing else in the program
// computes a standard size; a zoom change rebuilds the whole record.
#pragma once

#include <gsl/pointers>

#include "quorix/non_negative_double.hpp"

class Fl_Group;

namespace quorix {

// The floor of x as an int; a value outside int's range throws
// gsl::narrowing_error.
int int_round_down(double x);

struct Colour {
  int red = 0;
  int green = 0;
  int blue = 0;

  // The FLTK colour; a component outside 0..255 throws gsl::narrowing_error
  // instead of wrapping into another colour.
  operator unsigned() const;
  static unsigned char to_uchar(int component);
  bool operator==(Colour const& other) const = default;
};

// The named colours. A namespace, not static members: Colour's component
// `red` would clash with a colour of that name.
namespace colour {
inline constexpr Colour black{0, 0, 0};
inline constexpr Colour white{255, 255, 255};
inline constexpr Colour red{255, 0, 0};
inline constexpr Colour light_red{255, 192, 192};
inline constexpr Colour light_grey{243, 243, 243};
inline constexpr Colour light_yellow{250, 255, 100};
inline constexpr Colour light_blue{203, 218, 254};
inline constexpr Colour light_green{181, 255, 185};
inline constexpr Colour darker_grey{170, 170, 170};
inline constexpr Colour darker_blue{98, 115, 154};
}  // namespace colour

struct Colour_set {
  Colour foreground;
  Colour background;

  Colour_set reversed() const { return {background, foreground}; }
  bool operator==(Colour_set const& other) const = default;
};

inline constexpr Colour_set plain_colours{colour::black, colour::white};

// The colour pairs of cells, fields and message boxes, built from the text
// colour F, the window background B and the input background I.
struct Colour_list {
  // Black text on white throughout: the list of the unmeasured record.
  Colour_list() = default;
  Colour_list(Colour foreground, Colour background, Colour background2);

  Colour_set normal = plain_colours;             // F on I: valid or empty fields and cells
  Colour_set error = plain_colours;              // invalid fields and cells
  Colour_set inverse = plain_colours;            // normal reversed
  Colour_set inactive = plain_colours;           // selection rows that may not be chosen
  Colour_set cursor = plain_colours;             // the cell or row under the table cursor
  Colour_set inactive_cursor = plain_colours;    // the cursor on a row that may not be chosen
  Colour_set selected = plain_colours;           // selected cells and rows
  Colour_set inactive_selected = plain_colours;  // selected rows that may not be chosen
  Colour_set window = plain_colours;             // F on B: column and row headers
  Colour_set highlight = plain_colours;          // highlighted daybook cells
  Colour_set information = plain_colours;        // icon of messages and questions
  Colour_set warning = plain_colours;            // icon of alerts
};

// FLTK box types of table headers and cells.
struct Box_style {
  int column_header_frame = 10;  // FL_ENGRAVED_BOX
  int row_header_frame = 10;
  int cell_frame = 1;    // FL_FLAT_BOX
  int cursor_frame = 14;  // FL_BORDER_BOX
  int row_cursor_frame = 1;
  int inactive_row_cursor_frame = 1;
};

// Column widths of every table, in characters. A negative width marks a
// flexible text column that the table may widen or narrow to fit.
struct Field_width_chars {
  int date = 10;
  int account_input = -16;
  int account = 9;
  int account_number = 9;
  int account_name_short = -11;
  int amount = 13;
  int balance = 14;
  int vat_code = 5;
  int voucher_number = 8;
  int text = -25;
  int account_type = -16;
  int shortcut = -8;
  int sequence_number = 6;
  int timestamp = -15;
  int balance_display = 7;
  int file_type = 8;
  int name = -20;
  int phone = -15;
  int address = -8;
  int company_number = 8;
  int email = -10;
  int unit = -8;
};

struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(Area const& other) const = default;
};

// A platform resource record; this platform has none. Carried through only.
struct Windows_int_resources {};

class Look_and_feel {
public:
  // A record nothing is drawn with: the value of the global until start-up
  // builds the measured one.
  Look_and_feel();
  // Opens the display when needed: the sizes are measured with its fonts.
  Look_and_feel(int font, int font_size, non_negative_double monitor_scaling, non_negative_double zoom_factor,
                Colour foreground, Colour background, Colour background2, Windows_int_resources resources);

  // Width of n + 2 digit zeros in the font at the size, as drawn.
  static int number_chars_to_pixel_width(int font, int size, int n);
  int number_chars_to_pixel_width(int n) const;

  void font_select() const;

  // The group's area inset by the margins. A window's children are placed
  // in its own coordinates, so a window's area starts at 0, 0.
  Area inner_area_of(gsl::not_null<Fl_Group const*> group) const;
  Area inner_area_of_current_group() const;

  // Builds the record anew with another zoom; widgets that exist keep their
  // sizes and FLTK's colours are not touched.
  void change_zoom_factor(non_negative_double zoom);

  void init_fltk_colours() const;

  non_negative_double monitor_scaling{1.0, non_negative_double()};
  non_negative_double zoom_factor{1.0, non_negative_double()};
  int font = 0;
  int font_size_ = 12;
  int scaled_font_size = 0;
  int font_height = 0;
  int row_height = 0;
  Colour foreground;
  Colour background;
  Colour background2;
  Colour_list colours;
  int print_width_chars = 132;
  Field_width_chars field_width;
  Box_style box_style;
  int margin_x = 0;
  int margin_y = 0;
  int spacing_x = 0;
  int line_step = 0;
  int narrow_width = 0;
  int general_width = 0;
  int wide_width = 0;
  int extra_wide_width = 0;
  int text_width = 0;
  int long_text_width = 0;
  int date_width = 0;
  int button_height = 18;
  int panel_width = 300;
  int panel_height = 300;
  int menu_bar_height = 0;
  int choice_min_width = 0;
  int dialogue_width = 0;
  int wide_dialogue_width = 0;
  int button_area_height = 0;
  int tall_button_area_height = 0;
  int dialogue_height = 0;
  int icon_width = 0;
  int icon_height = 0;
  int icon_font = 9;  // FL_TIMES_BOLD
  int icon_font_size = 0;
  Windows_int_resources resources;
};

// Read by the GUI thread only.
extern Look_and_feel look_and_feel;

// The program's own: font 0 at size 12, black on light blue, white fields,
// at this screen's scaling and the zoom.
Look_and_feel program_look_and_feel(non_negative_double zoom);

}  // namespace quorix
