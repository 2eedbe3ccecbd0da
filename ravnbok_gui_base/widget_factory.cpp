#include "ravnbok_gui_base/widget_factory.hpp"

#include <string>

#include <FL/fl_draw.H>

namespace quorix {

void set_widget_labelfont_and_colour(gsl::not_null<Fl_Widget*> widget)
{
  widget->labelfont(look_and_feel.font);
  widget->labelsize(look_and_feel.scaled_font_size);
  widget->labelcolor(look_and_feel.foreground);
}

int Widget_factory::label_width(std::u8string_view text) const
{
  look_and_feel.font_select();
  std::string const line(text.begin(), text.end());
  int w = 0, h = 0;
  fl_measure(line.c_str(), w, h, 0);
  // A label keeps a few pixels from either edge of its box.
  return w + look_and_feel.spacing_x;
}

}  // namespace quorix
