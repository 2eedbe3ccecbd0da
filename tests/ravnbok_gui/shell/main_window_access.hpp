// What the main window's tests reach inside it: the open book, which they
// put there as opening a book would, the printer of the shown view and the
// daybook view.
#pragma once

#include <functional>

#include <FL/Fl_Group.H>

#include "ravnbok_gui/daybook/daybook_panel.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"

namespace quorix {

struct Main_window_test_access {
  static Book& book(Ravnbok_main_window& window) { return window.book; }
  static std::function<void()>& print_current_view(Ravnbok_main_window& window) { return window.print_current_view; }
  // The daybook view while it is shown, else null.
  static Daybook_panel* daybook_panel(Ravnbok_main_window& window)
  {
    auto* const area = window.client_area;
    for (int i = 0; area && i < area->children(); ++i)
      if (auto* const panel = dynamic_cast<Daybook_panel*>(area->child(i))) return panel;
    return nullptr;
  }
};

// The view the window shows, when it is one of that type.
template <typename View>
View* shown_view(Fl_Group& group)
{
  for (int i = 0; i < group.children(); ++i) {
    if (auto* const view = dynamic_cast<View*>(group.child(i))) return view;
    if (auto* const inner = group.child(i)->as_group())
      if (auto* const found = shown_view<View>(*inner)) return found;
  }
  return nullptr;
}

}  // namespace quorix
