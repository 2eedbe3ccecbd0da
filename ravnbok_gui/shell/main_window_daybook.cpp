// The main window's daybook view.
#include <exception>
#include <stdexcept>
#include <string>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui/daybook/daybook_panel.hpp"
#include "ravnbok_gui/daybook/daybook_table.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// Binds the daybook to its menu command and builds the view for editing its entries. Besides the
// print action, the view installs two save hooks, through which the window can store the rows
// without knowing the panel. Requests from the panel go through run_guarded and replace it with a
// fresh daybook or an account.
void Ravnbok_main_window::bind_daybook_actions()
{
  show_daybook_action = guarded_action(Menu_command::show_daybook, [this] { show_daybook(); });
}

void Ravnbok_main_window::show_daybook()
{
  logging::Log_trace() << "show_daybook " << __FILE__ << ":" << __LINE__;
  oops::precondition(book.is_valid(), "show_daybook", "book.is_valid()");
  leave_current_view();
  // The view's requests run after its own event, each in the guard.
  auto const guarded = [this](std::function<void()> const& request) {
    run_guarded(u8"Kassekladde", request, [this] { recover_view(); });
  };
  // The requests capture the window and copied values, not the panel, which is replaced while they
  // run.
  Daybook_requests requests{
      .show_daybook = [this, guarded] { guarded([this] { show_daybook(); }); },
      .show_specific_account = [this, guarded](Account_number account) {
        guarded([this, account] { show_specific_account(account); });
      },
  };
  client_area->begin();
  Daybook_panel* const panel = add_widget<Daybook_panel>(std::move(requests), book, temporary_settings, daybook_context);
  panel->end();
  client_area->resizable(panel);
  client_area->end();
  panel->get_table()->take_focus();
  // The error is thrown on with a heading rather than shown here, so the caller learns that the
  // save failed and can stop.
  save_shown_view = [panel] {
    try {
      panel->save();
    } catch (std::exception const& e) {
      // The rows stay on screen; the user must know they are not stored.
      throw std::runtime_error(std::string("Kassekladden kunne ikke gemmes:\n") + e.what());
    }
  };
  // Errors pass through here as they are, without the heading added above.
  save_shown_view_without_display = [panel] { panel->save_without_display(); };
  print_current_view = [panel] { panel->print(); };
  now_showing(now_showing_type::daybook);
}

}  // namespace quorix
