// The base of every dialogue and the loops that run one. A dialogue lays
// out its whole form in its constructor inside `inner`, hands its result
// back through a reference given to it, and is run by run_dialogue in a
// nested event loop; run_killable_dialogue also closes it when a worker's
// flag or a predicate says so.
#pragma once

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <gsl/pointers>

#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/window.hpp"

namespace quorix {

class Dialogue_window : public Timed_modal_window {
public:
  Dialogue_window(int w, int h, std::u8string_view title, bool resizable, double timeout_seconds);
  // The look and feel's standard dialogue size.
  Dialogue_window(std::u8string_view title, bool resizable, double timeout_seconds);
  // The standard width and this many form lines high.
  Dialogue_window(int lines, std::u8string_view title, bool resizable, double timeout_seconds);

  // After the dialogue changed its own size.
  void recalc_inner();
  // The window takes the size of its form: as wide as the widest row plus
  // the right margin, as high as the lowest widget plus the room above the
  // first. The widgets stay where the form put them.
  void fit_to_form();

  Area inner;
};

// A hidden empty box at the group's lower right corner as its resizable
// widget: resizing the window then moves and stretches nothing inside it.
void add_lower_right_resize_area_to_group(gsl::not_null<Fl_Group*> group);
void add_lower_right_resize_area();

namespace detail {

inline constexpr double loop_wake_seconds = 0.1;

// Dialogues are top-level windows: none may become the child of a group
// that happens to be open while it is built.
class Outside_current_group {
public:
  Outside_current_group() : remembered_(Fl_Group::current()) { Fl_Group::current(nullptr); }
  ~Outside_current_group() { Fl_Group::current(remembered_); }
  Outside_current_group(Outside_current_group const&) = delete;
  Outside_current_group& operator=(Outside_current_group const&) = delete;

private:
  Fl_Group* remembered_;
};

template <typename T, typename... Args>
void run_dialogue_until(std::function<bool()> const& killed, Args&&... args)
{
  Outside_current_group const outside;
  // Once the dialogue is hidden, the main window's menu is no longer held
  // off by it, yet the handler that opened it has not returned: a choice
  // handled in the loop's last wait could take away the view it works on.
  // It is held until the program's loop runs it.
  Menu_callbacks_blocker const blocker;
  auto const dialogue = std::make_unique<T>(std::forward<Args>(args)...);
  dialogue->end();
  if (killed && killed()) return;
  dialogue->show();
  while (dialogue->shown()) {
    // What came for the dialogue while an action of its own ran.
    run_held_actions();
    if (!dialogue->shown()) break;
    // Bounded: a time-out that hides the dialogue removes its keep-alive
    // tick, and an unbounded wait would then sleep until the next X event.
    Fl::wait(loop_wake_seconds);
    if (killed && killed()) dialogue->hide();
  }
}

}  // namespace detail

template <typename T, typename... Args>
  requires std::derived_from<T, Fl_Window>
void run_dialogue(Args&&... args)
{
  detail::run_dialogue_until<T>({}, std::forward<Args>(args)...);
}

// A flag already set builds and destroys the dialogue without showing it.
template <typename T, typename... Args>
  requires std::derived_from<T, Fl_Window>
void run_killable_dialogue(std::atomic<bool> const* kill, Args&&... args)
{
  std::function<bool()> killed;
  if (kill) killed = [kill] { return kill->load(); };
  detail::run_dialogue_until<T>(killed, std::forward<Args>(args)...);
}

template <typename T, typename... Args>
  requires std::derived_from<T, Fl_Window>
void run_killable_dialogue(std::function<bool()> killed, Args&&... args)
{
  detail::run_dialogue_until<T>(killed, std::forward<Args>(args)...);
}

}  // namespace quorix
