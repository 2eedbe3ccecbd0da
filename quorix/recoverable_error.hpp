// A fault the program can survive but that should not happen: the first one
// of a run is logged and shown to the user, who is told that the program
// tries to go on; later ones pass silently. Fatal faults are internal_error's.
#pragma once

#include <string_view>

namespace quorix {

// Shows the text of a recoverable error. The library's own handler prints it
// on standard error; the GUI installs its dialogue.
using recoverable_error_handler = void (*)(std::string_view what);

// Returns the handler that was installed before. The handler installed anew
// has reported nothing yet, so the next error of the run is shown by it.
recoverable_error_handler set_recoverable_error_handler(recoverable_error_handler handler);

// Returns once the handler does; the caller goes on with its work.
void recoverable_error(std::string_view what);
void recoverable_error(std::string_view where, std::string_view what);

}  // namespace quorix
