// The main window's chart of accounts view.
#include <FL/Fl_Group.H>

#include "quorix/logging.hpp"
#include "ravnbok_gui/registers/layout_panel.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// Binds the chart of accounts to its menu command and builds the view. Showing it leaves the
// current view, puts a Layout_panel into client_area and records how to print it. An account
// picked there opens through run_guarded, with recover_view as the way back.
void Ravnbok_main_window::bind_chart_actions()
{
  show_layout_action = guarded_action(Menu_command::show_layout, [this] { show_layout(); });
}

void Ravnbok_main_window::show_layout()
{
  logging::Log_trace() << "show_layout " << __FILE__ << ":" << __LINE__;
  // Tested before the current view is left, so that view stays when there is no book.
  if (!book.is_valid()) {
    logging::Log_error() << "show_layout: book not valid!";
    return;
  }
  leave_current_view();
  auto show_account = [this](Account_number account) {
    run_guarded(u8"Ravnbok", [this, account] { show_specific_account(account); }, [this] { recover_view(); });
  };
  client_area->begin();
  auto* const view = add_widget<Layout_panel>(std::move(show_account), installation_files, temporary_settings, book,
                                              layout_context).get();
  // A group opens itself for children when constructed, so it is closed before client_area is.
  view->end();
  client_area->resizable(view);
  client_area->end();
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::layout);
}

}  // namespace quorix
