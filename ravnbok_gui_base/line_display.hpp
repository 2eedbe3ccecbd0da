// A read-only text of a few short lines in one font, drawn directly: a
// status text under a grid that changes at every commit. Unlike a text
// display it lays out nothing (no wrapping, styles, selection or cursor),
// so a new text costs a redraw of the lines in view that changed. A scroll
// bar appears when the lines do not fit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <FL/Enumerations.H>
#include <FL/Fl_Group.H>

class Fl_Scrollbar;

namespace quorix {

class Line_display : public Fl_Group {
public:
  Line_display(int x, int y, int w, int h);

  // Lines end at '\n'; a last line break adds no empty line.
  void set_value(std::u8string_view text);
  std::u8string const& get_value() const { return text; }
  // The first line shown.
  int top_line() const { return top; }

  Fl_Font textfont() const { return font; }
  void textfont(Fl_Font f);
  Fl_Fontsize textsize() const { return size; }
  void textsize(Fl_Fontsize s);
  Fl_Color textcolor() const { return colour; }
  void textcolor(Fl_Color c);

  void draw() override;
  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

private:
  struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
  };
  void lay_out();
  int line_height() const;
  int lines_in_view() const;
  std::u8string_view line(std::size_t i) const { return std::u8string_view(text).substr(lines[i].start, lines[i].length); }
  // The lines from first to last, or all of the inside when whole.
  void draw_lines(int first, int last, bool whole);

  std::u8string text;
  std::vector<Line> lines;
  int top = 0;
  // The lines in view to draw at the next partial redraw.
  int changed_first = 0;
  int changed_last = -1;
  Fl_Scrollbar* scrollbar = nullptr;
  Fl_Font font = FL_HELVETICA;
  Fl_Fontsize size = FL_NORMAL_SIZE;
  Fl_Color colour = FL_FOREGROUND_COLOR;
};

}  // namespace quorix
