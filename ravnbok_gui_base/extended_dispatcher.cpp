#include "ravnbok_gui_base/extended_dispatcher.hpp"

#include <deque>
#include <exception>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/names.h>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

std::deque<std::function<void()>> post_dispatch_actions;

// Set by the first escaped exception: the internal-error dialogue's own loop
// passes here too, and a second fault must not start a second report.
bool dispatch_reported = false;
bool timeout_reported = false;

void reset_cursor()
{
  if (auto* const window = Fl::first_window()) window->cursor(FL_CURSOR_DEFAULT);
}

std::string_view event_name(int event)
{
  constexpr int names = static_cast<int>(sizeof fl_eventnames / sizeof fl_eventnames[0]);
  return event >= 0 && event < names ? fl_eventnames[event] : "unknown event";
}

}  // namespace

int Extended_dispatcher::dispatch(int event, Fl_Window* window)
{
  try {
    switch (take_input_turn(event, window)) {
    case Input_turn::held:
      return 1;
    case Input_turn::refused:
      return 0;
    case Input_turn::now:
      break;
    }
    bool const key = event == FL_KEYDOWN || event == FL_KEYUP;
    if (window && key) give_the_keyboard_to(*window);
    // FLTK hands a key to the modal window's focus, whichever window X gave
    // it to: it is an action of the window that gets it.
    Under_way const handling(key && Fl::modal() && !Fl::grab() ? Fl::modal() : window);
    return Fl::handle_(event, window);
  } catch (std::exception const& e) {
    if (dispatch_reported) return 1;
    dispatch_reported = true;
    reset_cursor();
    logging::Log_fatal() << "dispatcher: " << e.what() << ", event was " << event_name(event) << "(" << event << ")";
    internal_error("my_dispatcher", std::string_view(e.what()));
  }
}

void Extended_dispatcher::post(std::function<void()> action)
{
  post_dispatch_actions.push_back(std::move(action));
  Fl::add_timeout(0.0, timeout_handler, nullptr);
}

bool Extended_dispatcher::actions_pending() { return !post_dispatch_actions.empty(); }

void Extended_dispatcher::timeout_handler(void*)
{
  if (post_dispatch_actions.empty()) internal_error("Extended dispatcher: nothing queued");
  auto const action = std::move(post_dispatch_actions.front());
  post_dispatch_actions.pop_front();
  try {
    if (action) action();
    // What waited for the posted actions (the user's input held meanwhile, a
    // close) is the program's loop's to carry out: it comes round now rather
    // than at the next event.
    if (post_dispatch_actions.empty()) Fl::awake([](void*) {}, nullptr);
  } catch (std::exception const& e) {
    if (timeout_reported) return;
    timeout_reported = true;
    reset_cursor();
    logging::Log_fatal() << "dispatcher, timeout_handler: " << e.what();
    internal_error("dispatcher timeout_handler", std::string_view(e.what()));
  }
}

}  // namespace quorix
