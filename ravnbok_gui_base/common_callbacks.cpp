#include "ravnbok_gui_base/common_callbacks.hpp"

#include <functional>

namespace quorix::common_callbacks {

int block_menu_callbacks = 0;

void general(Fl_Widget*, void* data) { timer(data); }

void timer(void* data)
{
  auto const* const action = static_cast<std::function<void()> const*>(data);
  if (action && *action) (*action)();
}

}  // namespace quorix::common_callbacks
