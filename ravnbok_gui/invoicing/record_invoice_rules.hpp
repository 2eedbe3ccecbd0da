// The warnings about the date of an invoice issued elsewhere as the user
// types it: on the book's first or last day, further back than the
// late-entry limit, outside the book's year. They only inform; the posting
// refuses such dates itself unless the run permits them.
#pragma once

#include <optional>
#include <string>

#include "quorix/simple_date.hpp"

namespace quorix {

class Book;
struct General_settings;
struct Temporary_settings;

// The text of the first warning that holds for the date, none when none does.
std::optional<std::u8string> invoice_date_warning(Book const& book, Simple_date date, Simple_date today,
                                                  General_settings const& settings,
                                                  Temporary_settings const& permissions);

// A date is warned about once, and again only after the user has moved to a
// date that needed no warning.
class Invoice_date_warnings {
public:
  // The warning to show now for the date, given the one that holds for it.
  std::optional<std::u8string> on_date(Simple_date date, std::optional<std::u8string> warning);
  void clear() { warned = Simple_date(); }
  Simple_date warned_date() const { return warned; }

private:
  Simple_date warned;
};

}  // namespace quorix
