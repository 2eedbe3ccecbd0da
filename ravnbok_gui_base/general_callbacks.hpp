// What field owners call from their fields' change actions.
#pragma once

#include <gsl/pointers>

namespace quorix {

class generic_input_field;

namespace general_callbacks {

// An empty field in the normal colours; a valid one rewritten in its
// canonical form, in the normal colours; an invalid one left as typed, in
// the error colours.
void auto_colour(gsl::not_null<generic_input_field*> f);
// As auto_colour, but while the field has the focus its text stays as typed:
// a valid text takes its canonical form once the field is left, so that a
// date is not rewritten under the cursor at every key.
void auto_colour_once_left(gsl::not_null<generic_input_field*> f);

}  // namespace general_callbacks
}  // namespace quorix
