// The grid of the used voucher numbers: one row per unbroken run of voucher
// or invoice numbers the journal uses, from its first number to its last,
// so that gaps in the numbering show.
#pragma once

#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;

class Transaction_numbers_table : public General_display_table {
public:
  // Filled at once from the book's journal.
  Transaction_numbers_table(int x, int y, int w, int h, Book const& book);

  void populate_table();

private:
  Book const& book;
};

}  // namespace quorix
