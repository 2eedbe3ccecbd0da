// The main window's products view.
#include "quorix/oops.hpp"
#include "ravnbok_gui/invoicing/products_panel.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/place_view.hpp"
#include "ravnbok_gui_base/products_table.hpp"

namespace quorix {

// Binds the products view to its menu command and builds it. With a valid book, showing it leaves
// the current view, places the panel with its remembered context, gives its table the focus and
// sets the print action.
void Ravnbok_main_window::bind_product_actions()
{
  show_products_action = guarded_action(Menu_command::show_products, [this] { show_products(); });
}

void Ravnbok_main_window::show_products()
{
  trace();
  oops::precondition(book.is_valid(), "show_products", "book.is_valid()");
  leave_current_view();
  auto* const panel = place_view<Products_panel>(*client_area, book, products_context);
  panel->get_table()->take_focus();
  // The plain pointer is good only as long as this panel exists.
  print_current_view = [panel] { panel->print(); };
  now_showing(now_showing_type::products);
}

}  // namespace quorix
