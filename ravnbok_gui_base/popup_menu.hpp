// A right-click menu: items built by chaining, each running an action owned
// by its table or view, opened where the mouse or the cursor cell is. An
// item holds what an FLTK menu item holds, field for field; a menu runs
// nothing itself but the picked item's action.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Fl_Widget;

namespace quorix {

struct Popup_menu_item {
  using Callback = void(Fl_Widget*, void*);

  // FLTK's end-of-menu marker.
  Popup_menu_item() = default;
  // The label is not copied: a string literal. The action, not owned, must
  // outlive the menu; without one the item does nothing.
  Popup_menu_item(char const* label, std::function<void()>* action, int shortcut = 0, int flags = 0);
  Popup_menu_item(char const* label, int shortcut, std::function<void()>* action, int flags = 0);

  // Greyed out.
  Popup_menu_item& disable();
  // A line under the item.
  Popup_menu_item& add_divider();

  char const* label = nullptr;
  int shortcut = 0;
  Callback* callback = nullptr;
  void* user_data = nullptr;
  int flags = 0;
  unsigned char label_type = 0;
  int label_font = 0;
  int label_size = 0;
  unsigned label_colour = 0;
};

class Popup_menu {
public:
  Popup_menu& push_back(Popup_menu_item const& item);
  Popup_menu& push_back(Popup_menu const& menu);
  Popup_menu& operator+=(Popup_menu const& menu) { return push_back(menu); }
  // Marks the last item; nothing on an empty menu.
  Popup_menu& add_divider();
  bool empty() const { return items.empty(); }
  std::vector<Popup_menu_item> const& get_items() const { return items; }
  // The items' labels as the open menu shows them: without the shortcut
  // that stands in the menu's own column beside them.
  std::vector<std::string> shown_labels() const;

  // Opens the menu at x, y in the coordinates of the current event's window,
  // the first item chosen, and runs the picked item's action. A cancelled
  // menu does nothing; an empty one is not opened.
  void execute(int x, int y) const;

private:
  std::vector<Popup_menu_item> items;
};

}  // namespace quorix
