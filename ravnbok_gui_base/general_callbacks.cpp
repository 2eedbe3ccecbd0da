#include "ravnbok_gui_base/general_callbacks.hpp"

#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix::general_callbacks {

void auto_colour(gsl::not_null<generic_input_field*> f)
{
  auto const text = f->get_value();
  if (text.empty()) {
    f->colour(look_and_feel.colours.normal);
  } else if (f->is_valid()) {
    f->set_value(f->canonical());
    f->colour(look_and_feel.colours.normal);
  } else {
    f->colour(look_and_feel.colours.error);
  }
}

}  // namespace quorix::general_callbacks
