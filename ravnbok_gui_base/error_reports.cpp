/*
 * Routes the library's internal errors, recoverable errors and user notices to an FLTK dialogue or
 * to standard error. install_error_dialogues records the calling thread in gui_thread and
 * registers the three handlers; is_gui_thread compares against that record to pick the route. A
 * recoverable error or a notice from another thread is passed to the GUI thread, while an internal
 * error there ends the process.
 */
#include "ravnbok_gui_base/error_reports.hpp"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include <FL/Fl.H>

#include "quorix/oops.hpp"
#include "quorix/recoverable_error.hpp"
#include "quorix/u8string.hpp"
#include "quorix/user_notice.hpp"
#include "quorix/version_information.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/error_dialogue.hpp"

namespace quorix {
namespace {

// Atomic because any reporting thread reads it. Until it is set it holds the default id, which
// matches no running thread, so is_gui_thread answers false.
std::atomic<std::thread::id> gui_thread;

// Async-signal-safe: plain write(2), retried on short writes.
void write_to_stderr(std::string_view text) noexcept
{
  while (!text.empty()) {
    auto const written = ::write(STDERR_FILENO, text.data(), text.size());
    // Gives up on an error or a zero count, so a broken standard error cannot keep the loop
    // spinning.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void write_report(std::u8string_view title, std::string_view what) noexcept
{
  write_to_stderr(to_string_view(title));
  write_to_stderr("\n");
  write_to_stderr(what);
  write_to_stderr("\n");
}

// Before start-up has measured the look and feel a dialogue would have no
// size at all; the text then goes to standard error.
bool can_show_dialogue() { return is_gui_thread() && look_and_feel.scaled_font_size > 0; }

void show_internal_error(std::string_view what)
{
  if (!can_show_dialogue()) {
    write_report(internal_error_title, what);
    // _exit skips static destructors and atexit handlers, which could touch state that other
    // threads still use.
    _exit(1);
  }
  run_dialogue<Error_dialogue>(internal_error_title, internal_error_text(what));
}

void show_recoverable_error_now(std::string_view what)
{
  run_dialogue<Error_dialogue>(recoverable_error_title, recoverable_error_text(what));
}

void show_posted_recoverable_error(void* data)
{
  // Takes back the ownership show_recoverable_error gave up, so the string is freed even if the
  // dialogue throws.
  std::unique_ptr<std::string> const what(static_cast<std::string*>(data));
  show_recoverable_error_now(*what);
}

void show_recoverable_error(std::string_view what)
{
  if (can_show_dialogue()) return show_recoverable_error_now(what);
  // Off the GUI thread the dialogue waits for the GUI thread's next wake-up.
  auto what_copy = std::make_unique<std::string>(what);
  // Reaching this on the GUI thread means the look and feel is not measured yet. A nonzero result
  // from awake means the message was not queued, so what_copy still owns the text and frees it on
  // return.
  if (is_gui_thread() || Fl::awake(show_posted_recoverable_error, what_copy.get()) != 0)
    return write_report(recoverable_error_title, what);
  (void)what_copy.release();
}

// A plain box: what it tells of is no fault of the program.
void show_user_notice(std::string_view text)
{
  auto const shown = std::u8string(to_u8string_view(text));
  if (can_show_dialogue()) return alert(user_notice_title, shown);
  if (is_gui_thread()) return write_report(user_notice_title, text);
  alert_from_any_thread(user_notice_title, shown);
}

std::u8string apology(std::string_view what, std::u8string_view carrying_on)
{
  // The blank line before the description comes from two adjacent line breaks, so a nonempty
  // carrying_on must end with its own.
  return std::u8string(u8"Vi beklager!\n\nDu er blevet offer for en håndkodet, intern fejl i Ravnbok\n\n"
                       u8"Kontakt meget gerne ") +
         Version_information::support_address() + u8" - på forhånd tak!\n" + std::u8string(carrying_on) +
         u8"\nFejlbeskrivelse:\n" + std::u8string(to_u8string_view(what));
}

}  // namespace

std::u8string internal_error_text(std::string_view what) { return apology(what, u8""); }

std::u8string recoverable_error_text(std::string_view what)
{
  return apology(what, u8"Ravnbok vil prøve at rette op på problemet og fortsætte - men der kan være problemer "
                       u8"forbundet hermed.\n");
}

void install_error_dialogues()
{
  // Stored before the handlers are registered, so the first report already recognises this thread.
  gui_thread = std::this_thread::get_id();
  set_internal_error_handler(show_internal_error);
  set_recoverable_error_handler(show_recoverable_error);
  set_user_notice_handler(show_user_notice);
}

bool is_gui_thread() { return gui_thread.load() == std::this_thread::get_id(); }

void internal_error_in_signal_handler(std::string_view what) noexcept
{
  write_report(internal_error_title, what);
  _exit(1);
}

}  // namespace quorix
