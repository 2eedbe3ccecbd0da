/*
 * Sets FLTK's pointer for a scope; of two nested objects, the inner one's end already restores the
 * arrow.
 */
#include "ravnbok_gui/shell/hourglass_cursor.hpp"

#include <FL/fl_draw.H>

#include "quorix/ignore_error.hpp"

namespace quorix {

Hourglass_cursor::Hourglass_cursor()
{
  ignore_error([] { fl_cursor(FL_CURSOR_WAIT); });
}

Hourglass_cursor::~Hourglass_cursor()
{
  ignore_error([] { fl_cursor(FL_CURSOR_DEFAULT); });
}

}  // namespace quorix
