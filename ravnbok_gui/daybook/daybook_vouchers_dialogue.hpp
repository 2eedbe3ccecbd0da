// The modal dialogue of the voucher files attached to daybook lines before
// they are posted, or to an invoice being written: show, add, annotate,
// rename, renumber, delete and export them.
#pragma once

#include <string>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {

class Book;
class Daybook_vouchers;

class Daybook_vouchers_dialogue : public Dialogue_window {
public:
  // The book's own daybook voucher store.
  explicit Daybook_vouchers_dialogue(Book& book);
  // A null store is the book's own; a valid number is given to every file
  // added.
  Daybook_vouchers_dialogue(Book& book, Daybook_vouchers* store, std::u8string title,
                            Transaction_or_invoice_number number, std::u8string help);
};

}  // namespace quorix
