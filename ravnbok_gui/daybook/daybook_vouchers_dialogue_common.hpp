// The one way files enter a voucher store from the voucher files dialogue
// and its table: added, with the user told of a shortened name or of why
// the file was not taken.
#pragma once

#include <filesystem>

#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Book;
class Daybook_vouchers;

struct Daybook_vouchers_dialogue_common {
  // A null store is the book's own. Never throws: a file that is refused is
  // shown in an alert, so the caller goes on with its next file.
  static void add_daybook_voucher(Book& book, Daybook_vouchers* store, Transaction_or_invoice_number number,
                                  std::filesystem::path const& file);
};

}  // namespace quorix
