#include "ravnbok_gui_base/common_callbacks.hpp"

#include <functional>

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"

namespace quorix::common_callbacks {

int block_menu_callbacks = 0;

namespace {

// A field tells its owner of an edit as it happens, also when the focus
// leaves it for a dialogue: that is part of the edit, not an action.
bool notice_of_an_edit(Fl_Widget const* widget)
{
  return dynamic_cast<Fl_Input_ const*>(widget) || dynamic_cast<generic_input_field const*>(widget);
}

}  // namespace

void general(Fl_Widget* widget, void* data)
{
  auto const* const action = static_cast<std::function<void()> const*>(data);
  if (!action || !*action) return;
  if (notice_of_an_edit(widget)) {
    (*action)();
    return;
  }
  if (!action_may_run_now(widget, data)) return;
  Under_way const running(widget ? widget->top_window() : nullptr);
  (*action)();
}

void safe_menu_callback(Fl_Widget* widget, void* data) { general(widget, data); }

void timer(void* data)
{
  auto const* const action = static_cast<std::function<void()> const*>(data);
  if (action && *action) (*action)();
}

}  // namespace quorix::common_callbacks
