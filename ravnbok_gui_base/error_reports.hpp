// The GUI's reports of programming errors, installed as the library's
// internal_error and recoverable_error handlers, and its plain box for the
// library's user notices. Only the GUI thread shows a dialogue: an internal
// error on any other thread, or in a signal handler, writes its text to
// standard error and ends the process at once, for FLTK must never be driven
// from there.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

inline constexpr char8_t const* internal_error_title = u8"Ups... Intern fejl! - Ravnbok lukkes";
inline constexpr char8_t const* recoverable_error_title = u8"Ups... Intern fejl!";
inline constexpr char8_t const* user_notice_title = u8"Ravnbok";

// The dialogues' texts around the description of the fault.
std::u8string internal_error_text(std::string_view what);
std::u8string recoverable_error_text(std::string_view what);

// The calling thread becomes the GUI thread.
void install_error_dialogues();

bool is_gui_thread();

// For the SIGABRT handler: writes the text with write(2) and ends with
// _exit(1). Logs nothing and allocates nothing, so it is safe there.
[[noreturn]] void internal_error_in_signal_handler(std::string_view what) noexcept;

}  // namespace quorix
