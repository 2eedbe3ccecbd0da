// The main window's journal and register views: the journal, the posted
// daybook entries, the used voucher numbers, the VAT codes and the vouchers.
#include "quorix/oops.hpp"
#include "ravnbok_gui/registers/journal_panel.hpp"
#include "ravnbok_gui/registers/journal_table.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_panel.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_table.hpp"
#include "ravnbok_gui/registers/transaction_numbers_panel.hpp"
#include "ravnbok_gui/registers/transaction_numbers_table.hpp"
#include "ravnbok_gui/registers/vat_codes_panel.hpp"
#include "ravnbok_gui/registers/vouchers_panel.hpp"
#include "ravnbok_gui/registers/vouchers_table.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/place_view.hpp"

namespace quorix {

// Binds and builds the views of what is recorded in the book: journal, posted daybook entries,
// voucher numbers, VAT codes and vouchers. Each show method requires a valid book, leaves the
// current view, places its panel, and then sets the print action and the kind of view showing. The
// journal and the posted entries can lead on to other views, and do so through run_guarded. The
// journal and the vouchers also take a number from other views; their menu commands pass an empty
// one.
void Ravnbok_main_window::bind_register_actions()
{
  show_journal_action = guarded_action(Menu_command::show_journal, [this] { show_journal({}); });
  show_journaled_daybook_entries_action =
      guarded_action(Menu_command::show_journaled_daybook_entries, [this] { show_journaled_daybook_entries(); });
  show_transaction_numbers_action =
      guarded_action(Menu_command::show_transaction_numbers, [this] { show_transaction_numbers(); });
  show_vat_codes_action = guarded_action(Menu_command::show_vat_codes, [this] { show_vat_codes(); });
  show_all_vouchers_action = guarded_action(Menu_command::show_all_vouchers, [this] { show_all_vouchers(); });
}

// With a valid number the journal opens on that voucher; with an empty one, as from the menu, it
// opens with the context as it was last left.
void Ravnbok_main_window::show_journal(Transaction_or_invoice_number number)
{
  trace();
  oops::precondition(book.is_valid(), "show_journal", "book.is_valid()");
  leave_current_view();
  // Asked for a voucher: the journal opens on it in voucher order, whatever
  // the user chose before.
  if (number.is_valid()) {
    // Cleared as a whole first, so no earlier choice remains beside the voucher asked for. This
    // comes after leave_current_view, so that nothing done while leaving a shown journal can
    // overwrite it.
    journal_context = {};
    journal_context.sort_order = Journal_panel_context::Sort_order::voucher_order;
    journal_context.transaction_number = number;
  }
  // Each request replaces the journal: it runs after the journal's event.
  auto const guarded = [this](std::function<void()> const& request) {
    run_guarded(u8"Posteringsjournal", request, [this] { recover_view(); });
  };
  // The numbers are copied into the requests, which replace the journal that they came from.
  Journal_requests requests{
      .show_vouchers = [this, guarded](Transaction_or_invoice_number n) { guarded([this, n] { show_vouchers(n); }); },
      .show_account = [this, guarded](Account_number n) { guarded([this, n] { show_specific_account(n); }); },
      .show_invoice = [this, guarded](Invoice_number n) { guarded([this, n] { show_specific_invoice(n); }); },
  };
  auto* const view = place_view<Journal_panel>(*client_area, std::move(requests), book, journal_context);
  view->get_table()->take_focus();
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::journal);
}

void Ravnbok_main_window::show_journaled_daybook_entries()
{
  trace();
  oops::precondition(book.is_valid(), "show_journaled_daybook_entries", "book.is_valid()");
  leave_current_view();
  // The panel's single request: it opens the journal on the entry's number, and so resets the
  // journal's context.
  auto const show = [this](Transaction_or_invoice_number number) {
    run_guarded(u8"Bogførte kladdeposter", [this, number] { show_journal(number); }, [this] { recover_view(); });
  };
  auto* const view =
      place_view<Journaled_daybook_entries_panel>(*client_area, show, book, journaled_daybook_entries_context);
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::journaled_daybook_entries);
}

void Ravnbok_main_window::show_transaction_numbers()
{
  trace();
  oops::precondition(book.is_valid(), "show_transaction_numbers", "book.is_valid()");
  leave_current_view();
  // Takes no context, so nothing is remembered here between showings.
  auto* const view = place_view<Transaction_numbers_panel>(*client_area, book);
  view->get_table()->take_focus();
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::transaction_numbers);
}

void Ravnbok_main_window::show_vat_codes()
{
  trace();
  oops::precondition(book.is_valid(), "show_vat_codes", "book.is_valid()");
  leave_current_view();
  // Also needs the installation files, besides the book; like the voucher numbers, it keeps no
  // context in the window.
  auto* const view = place_view<Vat_codes_panel>(*client_area, book, installation_files);
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::vat_codes);
}

void Ravnbok_main_window::show_vouchers(Transaction_or_invoice_number number)
{
  trace();
  oops::precondition(book.is_valid(), "show_vouchers", "book.is_valid()");
  leave_current_view();
  // The number is passed beside the remembered context rather than written into it here, so the
  // panel sees both.
  auto* const view = place_view<Vouchers_panel>(*client_area, book, vouchers_context, number);
  view->get_table()->take_focus();
  print_current_view = [view] { view->print(); };
  now_showing(now_showing_type::vouchers);
}

// The empty number asks for no particular voucher.
void Ravnbok_main_window::show_all_vouchers() { show_vouchers({}); }

}  // namespace quorix
