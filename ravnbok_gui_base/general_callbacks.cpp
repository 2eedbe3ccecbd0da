/*
 * Colours a field by whether its text is valid and writes a valid text back in canonical form,
 * except while the focus is inside the field, when only the colour changes.
 */
#include "ravnbok_gui_base/general_callbacks.hpp"

#include <FL/Fl.H>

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

void auto_colour_once_left(gsl::not_null<generic_input_field*> f)
{
  // The focus may be on a part inside the field, which contains counts too.
  if (!f->contains(Fl::focus())) return auto_colour(f);
  bool const shown_normal = f->get_value().empty() || f->is_valid();
  f->colour(shown_normal ? look_and_feel.colours.normal : look_and_feel.colours.error);
}

}  // namespace quorix::general_callbacks
