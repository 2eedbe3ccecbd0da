// The four master data the master data view lets the user change (name,
// period, next invoice number, write protection) as one value, how a
// changed value is applied to the book, and the text the view prints.
#pragma once

#include <string>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_gui/user_question.hpp"

namespace quorix {

class Book;
class Metadata;

struct Metadata_settings {
  Metadata_settings() = default;
  explicit Metadata_settings(Book const& book);

  std::u8string name;
  Simple_date start;
  Simple_date end;
  Invoice_number next_invoice_number;
  bool write_protected = false;

  friend bool operator==(Metadata_settings const&, Metadata_settings const&) = default;

  // A name, two dates and, with debtor accounting, an invoice number.
  bool is_valid(Book const& book) const;

  // Applies to the book what differs from `old` as one change, after the
  // user confirmed a lifted write protection. Returns whether anything was
  // applied; a refusal of the book applies nothing and is thrown.
  bool commit_changed_with_respect_to(Metadata_settings const& old, Book& book, User_question const& ask) const;
};

// The line on the book's last remote copy; empty when it has none.
std::u8string remote_backup_text(Metadata const& metadata);

// The master data as the view prints them below its headings, values from
// column 30.
std::u8string metadata_printout(Book const& book, bool remote_backup);

}  // namespace quorix
