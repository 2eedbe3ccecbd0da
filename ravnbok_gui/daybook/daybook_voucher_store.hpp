// The voucher files the voucher files dialogue works on: the book's own
// daybook store, reached through the book's operations so that every change
// is stamped into the book's master data and lineage, or the store of an
// invoice being written, used directly. Only regular files enter it.
#pragma once

#include <filesystem>
#include <set>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Book;

class Daybook_voucher_store {
public:
  // A null store is the book's own.
  Daybook_voucher_store(Book& book, Daybook_vouchers* store);

  std::set<Daybook_voucher_record> const& list() const;

  // Anything but an existing regular file is refused before it is opened:
  // reading a named pipe or a device would hang or never end.
  Daybook_vouchers::add_result add(Transaction_or_invoice_number number, std::filesystem::path const& file);
  // Tells whether the file had been deleted outside the program.
  Daybook_vouchers::Removal remove(Daybook_voucher_record const& record);
  Daybook_voucher_record change_number(Daybook_voucher_record const& record, Transaction_or_invoice_number number);
  Daybook_voucher_record change_name(Daybook_voucher_record const& record, std::filesystem::path const& name);
  // Into a new file; an existing target is an error.
  void copy(Daybook_voucher_record const& record, std::filesystem::path const& target) const;
  // Every file under its original name, a taken name numbered on.
  void export_all(std::filesystem::path const& folder) const;

private:
  Daybook_vouchers const& files() const;

  Book& book;
  Daybook_vouchers* store;
};

// Throws std::runtime_error unless the path names an existing regular file
// (a link to one will do).
void require_regular_file(std::filesystem::path const& file);

}  // namespace quorix
