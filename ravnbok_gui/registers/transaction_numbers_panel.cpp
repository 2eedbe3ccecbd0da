/*
 * Builds the view of used voucher numbers as a single table that fills the panel, with the view's
 * title and the book's name as print headings; printing is left to the table.
 */
#include "ravnbok_gui/registers/transaction_numbers_panel.hpp"

#include "quorix/logging.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/registers/transaction_numbers_table.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Transaction_numbers_panel::Transaction_numbers_panel(Book const& book)
{
  logging::Log_trace() << "Transaction_numbers_panel " << __FILE__ << ":" << __LINE__;
  table = Widget_factory().create<Transaction_numbers_table>(inner.x, inner.y, inner.w, inner.h, book);
  table->add_print_heading(u8"Oversigt over anvendte bilagsnumre");
  table->add_print_heading(book.get_book_name());
  // The table is a group too, and is closed before the panel.
  table->end();
  resizable(table);
  end();
  resize_to_fit_parent();
}

Transaction_numbers_panel::~Transaction_numbers_panel() = default;

void Transaction_numbers_panel::print() const { table->print(); }

}  // namespace quorix
