// How a table prints as plain text: one line per row, the columns side by
// side in fixed-width fields two spaces apart, the flexible columns widened
// or narrowed so that every line is exactly the print width, and the view's
// headings and the column headings on every page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ravnbok_gui_base/column_layout.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {

class Printable_table_base;

inline constexpr char8_t const* print_column_spacing = u8"  ";

// Sets every column to its desired width, then spreads the difference to
// line_width over the flexible columns, one character at a time from the
// left; none gets narrower than 5. Without flexible columns the line is as
// wide as the fixed ones. Throws std::runtime_error when even the narrowest
// layout is wider than line_width.
void fit_print_columns(std::vector<Column_layout>& layouts, int line_width);

// Where a printout goes and how its failure is told: the print dialogue
// and the alert in the program.
struct Table_print_services {
  // Null when the user cancels.
  std::function<std::unique_ptr<Text_printer>(int characters_per_line, Text_printer::Orientation)> choose_printer;
  std::function<void(std::u8string const& title, std::u8string const& message)> show_error;
};

// The print dialogue and the program's alert.
Table_print_services const& program_print_services();

// The table's print(closing_text): asks for the destination, then prints
// through the table's virtual print. A failure is logged and shown, never
// thrown; a table too wide for the line is refused before anything is
// asked or printed.
void print_table_to_chosen_printer(Printable_table_base const& table, std::u8string const& closing_text,
                                   Table_print_services const& services);

}  // namespace quorix
