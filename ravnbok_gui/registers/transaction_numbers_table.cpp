/*
 * Fills a grid that selects whole rows with the number runs of the book's journal.
 */
#include "ravnbok_gui/registers/transaction_numbers_table.hpp"

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/registers/used_numbers_model.hpp"
#include "ravnbok_gui/table_columns.hpp"

namespace quorix {

Transaction_numbers_table::Transaction_numbers_table(int x, int y, int w, int h, Book const& book_)
    : General_display_table(x, y, w, h, static_cast<long>(used_number_columns().size()), row_select), book(book_)
{
  // Columns can be dragged, down to 20 pixels, but rows cannot.
  row_header(1);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  set_columns(*this, used_number_columns());
  populate_table();
}

void Transaction_numbers_table::populate_table()
{
  // Reads the journal anew, so a later call picks up new numbers.
  show_rows(formatted_rows(used_number_runs(book.cget_journal().get_used_transaction_numbers()), used_number_row));
  fit_columns();
}

}  // namespace quorix
