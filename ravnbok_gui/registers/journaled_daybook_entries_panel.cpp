/*
 * Shows the posted daybook entries in one table that fills the panel above the button area, and
 * opens the journal from a row. The table writes its cursor row to the shared context, and the
 * handler looks up that row in the book's list to find the voucher. The jump is queued, not called
 * directly.
 */
#include "ravnbok_gui/registers/journaled_daybook_entries_panel.hpp"

#include <utility>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_model.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_table.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Journaled_daybook_entries_panel::Journaled_daybook_entries_panel(
    std::function<void(Transaction_or_invoice_number)> show_journal_, Book const& book_,
    Journaled_daybook_entries_panel_context& context_)
    : show_journal(std::move(show_journal_)),
      book(book_),
      context(context_),
      show_journal_action([this] { show_journal_handler(); })
{
  logging::Log_trace() << "Journaled_daybook_entries_panel " << __FILE__ << ":" << __LINE__;
  table = Widget_factory().create<Journaled_daybook_entries_table>(
      inner.x, inner.y, inner.w, inner.h - look_and_feel.button_area_height, book.cget_journaled_daybook_entries(),
      show_journal_action, context);
  table->end();
  resizable(table);
  end();
  resize_to_fit_parent();
  table->clear_print_headings();
  table->add_print_heading(u8"Ravnbok - " + book.get_book_name() + u8" - Bogførte kladdeposter");
}

Journaled_daybook_entries_panel::~Journaled_daybook_entries_panel() = default;

// Uses the context's row as an index into the entries, which holds only while the table shows them
// in the list's own order. An empty list or a line without a usable number does nothing.
void Journaled_daybook_entries_panel::show_journal_handler()
{
  auto const number = journal_target(book.cget_journaled_daybook_entries(), context.row);
  if (!number.is_valid() || !show_journal) return;
  // The request is copied into the queued call, which must not depend on this panel still
  // existing.
  Extended_dispatcher::post([request = show_journal, number] { request(number); });
}

void Journaled_daybook_entries_panel::print() const { table->print(); }

}  // namespace quorix
