#include "ravnbok_gui_base/common_callbacks.hpp"

#include <functional>

#include <FL/Fl.H>

namespace quorix::common_callbacks {

int block_menu_callbacks = 0;

void general(Fl_Widget*, void* data) { timer(data); }

void safe_menu_callback(Fl_Widget* widget, void* data)
{
  if (block_menu_callbacks == 0 && Fl::modal() == nullptr) general(widget, data);
}

void timer(void* data)
{
  auto const* const action = static_cast<std::function<void()> const*>(data);
  if (action && *action) (*action)();
}

}  // namespace quorix::common_callbacks
