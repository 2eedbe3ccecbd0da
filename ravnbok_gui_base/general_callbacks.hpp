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

}  // namespace general_callbacks
}  // namespace quorix
