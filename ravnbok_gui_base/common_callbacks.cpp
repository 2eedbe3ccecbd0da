#include "ravnbok_gui_base/common_callbacks.hpp"

#include <functional>
#include <memory>

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/generic_input_field.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix::common_callbacks {

int block_menu_callbacks = 0;

namespace {

std::unique_ptr<Fl_Widget_Tracker> menu_of_shortcuts;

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

void hold_shortcuts_during_drags(Fl_Menu_* menu) { menu_of_shortcuts = std::make_unique<Fl_Widget_Tracker>(menu); }

bool held_as_a_shortcut_during_a_drag(int event)
{
  // Inside a modal window the menu is out of reach, drag or not.
  if ((event != FL_KEYDOWN && event != FL_SHORTCUT) || !drag_under_way() || Fl::modal() || !menu_of_shortcuts ||
      menu_of_shortcuts->deleted())
    return false;
  auto* const menu = static_cast<Fl_Menu_*>(menu_of_shortcuts->widget());
  auto const* const item = menu->menu() ? menu->menu()->test_shortcut() : nullptr;
  if (!item || item->callback() != safe_menu_callback) return false;
  hold_menu_choice(*menu, item->user_data());
  return true;
}

void timer(void* data)
{
  auto const* const action = static_cast<std::function<void()> const*>(data);
  if (action && *action) (*action)();
}

}  // namespace quorix::common_callbacks
