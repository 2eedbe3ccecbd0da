// What the main window's tests reach inside it: the open book, which they
// put there as opening a book would, and the printer of the shown view.
#pragma once

#include <functional>

#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

struct Main_window_test_access {
  static Book& book(Ravnbok_main_window& window) { return window.book; }
  static std::function<void()>& print_current_view(Ravnbok_main_window& window) { return window.print_current_view; }
};

}  // namespace quorix
