// The main window's products view.
#include "ravnbok_gui/shell/main_window.hpp"

namespace quorix {

void Ravnbok_main_window::bind_product_actions() {}

// Until the view is built: no menu entry reaches it.
void Ravnbok_main_window::show_products() {}

}  // namespace quorix
