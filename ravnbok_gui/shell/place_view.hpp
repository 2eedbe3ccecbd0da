// How the main window puts a view into its view area: made there through
// add_widget, filling it, and the part that grows with the window.
#pragma once

#include <utility>

#include "ravnbok_gui_base/tab_corrected_group.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

template <typename View, typename... Args>
View* place_view(Tab_corrected_group& area, Args&&... args)
{
  area.begin();
  View* const view = add_widget<View>(std::forward<Args>(args)...);
  view->end();
  area.resizable(view);
  area.end();
  return view;
}

}  // namespace quorix
