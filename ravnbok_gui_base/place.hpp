// The layout cursor of a form: it walks left to right and top to bottom
// over the group being built, keeping the left margin every line returns
// to. A plain value on the stack of one constructor; it copies the look
// and feel's spacings when made, so a later zoom change leaves it alone.
#pragma once

#include <string>

#include <gsl/pointers>

class Fl_Widget;

namespace quorix {

struct Place {
  // At the current group's inner top left; (0, 0) when there is none.
  Place();
  explicit Place(gsl::not_null<Fl_Widget const*> widget);
  Place(int x, int y);

  // Every mover returns the cursor, so calls chain.
  Place& right(int w);
  Place& left(int w);
  Place& down(int h);
  Place& down_nospacing(int h);
  Place& space_down();
  Place& next_line();
  Place& to_leftmargin();
  // To the current group's right margin; step left by the width of the
  // widget that is to end there.
  Place& to_rightmargin();

  std::string to_string() const;

  int x0 = 0;
  int y0 = 0;
  int x = 0;
  int y = 0;
  int spacing_x = 0;
  int line_step = 0;
};

}  // namespace quorix
