// Something the user or the disk did that the program met and put right,
// such as a file deleted behind its back: told the user in plain words, not
// as a fault of the program, and every time it happens.
#pragma once

#include <string_view>

namespace quorix {

// Shows the text of a notice. The library's own handler prints it on
// standard error; the GUI installs its message box.
using user_notice_handler = void (*)(std::string_view text);

// Returns the handler that was installed before.
user_notice_handler set_user_notice_handler(user_notice_handler handler);

// Logs the text and returns once the handler does.
void user_notice(std::string_view text);

}  // namespace quorix
