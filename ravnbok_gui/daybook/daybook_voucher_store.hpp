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
  // Into the folder under the name the file was attached under, for the
  // desktop to show; returns the copy. A failure names the file as the user
  // knows it. An existing file of that name is an error.
  std::filesystem::path copy_to_show(Daybook_voucher_record const& record, std::filesystem::path const& folder) const;
  // Every file under its original name, a taken name numbered on. A file
  // that cannot be copied keeps none of the others out: the error then names
  // each file left out, as the user knows it.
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
