// The posted daybook entries view ("Bogførte kladdeposter"): the audit
// trail of what went into the journal, every daybook line ever posted with
// the texts it had. From a row the user opens the journal on its voucher.
// It only reads the book.
#pragma once

#include <functional>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_panel_context.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Journaled_daybook_entries_table;

class Journaled_daybook_entries_panel : public Panel {
public:
  // At the current group's top left, filling it. Showing the journal
  // replaces this view, so the request runs after the current event.
  Journaled_daybook_entries_panel(std::function<void(Transaction_or_invoice_number)> show_journal, Book const& book,
                                  Journaled_daybook_entries_panel_context& context);
  ~Journaled_daybook_entries_panel() override;

  // The right-click entry: the journal on the voucher of the cursor's row.
  void show_journal_handler();
  void print() const override;

  Journaled_daybook_entries_table* get_table() const { return table; }

private:
  std::function<void(Transaction_or_invoice_number)> show_journal;
  Book const& book;
  Journaled_daybook_entries_panel_context& context;
  std::function<void()> show_journal_action;
  Journaled_daybook_entries_table* table = nullptr;
};

}  // namespace quorix
