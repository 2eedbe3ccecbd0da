#include "ravnbok_gui_base/common_callbacks.hpp"

#include <deque>
#include <functional>
#include <memory>

#include <FL/Fl.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>

#include "ravnbok_gui_base/platform.hpp"

namespace quorix::common_callbacks {

int block_menu_callbacks = 0;

namespace {

struct Held_choice {
  std::unique_ptr<Fl_Widget_Tracker> menu;
  void* data;
};

std::deque<Held_choice> held_choices;

std::unique_ptr<Fl_Widget_Tracker> menu_of_shortcuts;

bool choices_wait() { return block_menu_callbacks > 0 || drag_under_way(); }

// The entry may have gone inactive, or gone, since it was chosen: the
// handler before it took the book away, or the menu was built anew.
bool still_offered(Held_choice const& choice)
{
  auto const* const menu = dynamic_cast<Fl_Menu_ const*>(choice.menu->widget());
  if (!menu || !menu->menu()) return false;
  int const count = menu->size();
  for (int i = 0; i < count; ++i) {
    auto const& item = menu->menu()[i];
    if (item.user_data() == choice.data) return item.active() != 0;
  }
  return false;
}

}  // namespace

void general(Fl_Widget*, void* data) { timer(data); }

void safe_menu_callback(Fl_Widget* widget, void* data)
{
  if (Fl::modal() != nullptr) return;
  if (choices_wait()) {
    held_choices.push_back({std::make_unique<Fl_Widget_Tracker>(widget), data});
    return;
  }
  general(widget, data);
}

void run_held_menu_choices()
{
  while (!held_choices.empty() && !choices_wait() && !Fl::modal() && !Fl::grab()) {
    auto const choice = std::move(held_choices.front());
    held_choices.pop_front();
    if (!choice.menu->deleted() && still_offered(choice)) general(choice.menu->widget(), choice.data);
  }
}

void drop_held_menu_choices() { held_choices.clear(); }

void hold_shortcuts_during_drags(Fl_Menu_* menu) { menu_of_shortcuts = std::make_unique<Fl_Widget_Tracker>(menu); }

bool held_as_a_shortcut_during_a_drag(int event)
{
  if ((event != FL_KEYDOWN && event != FL_SHORTCUT) || !drag_under_way() || !menu_of_shortcuts ||
      menu_of_shortcuts->deleted())
    return false;
  auto* const menu = static_cast<Fl_Menu_*>(menu_of_shortcuts->widget());
  auto const* const item = menu->menu() ? menu->menu()->test_shortcut() : nullptr;
  if (!item || item->callback() != safe_menu_callback) return false;
  held_choices.push_back({std::make_unique<Fl_Widget_Tracker>(menu), item->user_data()});
  return true;
}

void timer(void* data)
{
  auto const* const action = static_cast<std::function<void()> const*>(data);
  if (action && *action) (*action)();
}

}  // namespace quorix::common_callbacks
