// What the new-book form checks before it creates anything, and where the
// chart of a new book comes from, without the form's widgets.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "quorix/simple_date.hpp"

namespace quorix {

// The field a refusal sends the user back to.
enum class New_book_field { name, start, end };

class New_book_refused : public std::runtime_error {
public:
  New_book_refused(New_book_field field, std::string const& text) : std::runtime_error(text), field(field) {}
  New_book_field field;
};

// The index stores longer names, but they no longer fit the views' titles.
inline constexpr std::size_t new_book_name_max_bytes = 100;

// Throws New_book_refused for the first fault, in the order the user reads
// the form: name, first day, last day.
void check_new_book(std::u8string const& name, Simple_date const& first_day, Simple_date const& last_day);

// The chart choice lists the installed charts, then the copy of a book's
// chart, then a file of the user's own.
enum class Chart_source { installed, copy_of_book, own_file };
Chart_source chart_source(std::size_t entry, std::size_t installed_charts);

}  // namespace quorix
