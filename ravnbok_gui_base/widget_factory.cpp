/*
 * Copies the current label settings into the widget; a later change of look_and_feel does not
 * reach it.
 */
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

void set_widget_labelfont_and_colour(gsl::not_null<Fl_Widget*> widget)
{
  widget->labelfont(look_and_feel.font);
  widget->labelsize(look_and_feel.scaled_font_size);
  widget->labelcolor(look_and_feel.foreground);
}

}  // namespace quorix
