// The used voucher numbers view: which voucher and invoice numbers the
// journal uses, in runs, as the journal was when the view was shown.
#pragma once

#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Transaction_numbers_table;

class Transaction_numbers_panel : public Panel {
public:
  // At the current group's top left, filling it.
  explicit Transaction_numbers_panel(Book const& book);
  ~Transaction_numbers_panel() override;

  void print() const override;

  Transaction_numbers_table* get_table() const { return table; }

private:
  Transaction_numbers_table* table = nullptr;
};

}  // namespace quorix
