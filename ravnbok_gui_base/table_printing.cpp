/*
 * Fits column widths to a line and runs a printout from the choice of printer to the report of a
 * failure. The fit made before the dialogue is a trial: its layouts are local, and the table's own
 * print receives only the printer and the closing text.
 */
#include "ravnbok_gui_base/table_printing.hpp"

#include <exception>
#include <stdexcept>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/printable_table_base.hpp"

namespace quorix {
namespace {

constexpr int narrowest_flexible_column = 5;
constexpr int spacing_width = 2;

}  // namespace

void fit_print_columns(std::vector<Column_layout>& layouts, int line_width)
{
  long fixed = 0;
  long flexible = 0;
  long flexible_count = 0;
  for (auto& column : layouts) {
    column.width_in_characters = column.desired_width_characters;
    if (column.truncate) {
      flexible += column.desired_width_characters;
      ++flexible_count;
    } else {
      fixed += column.desired_width_characters;
    }
  }
  // Guarded because size() - 1 would wrap around for an empty list. Three columns have two gaps,
  // so 4 characters.
  if (!layouts.empty()) fixed += spacing_width * static_cast<long>(layouts.size() - 1);
  if (line_width < narrowest_flexible_column * flexible_count + fixed)
    throw std::runtime_error("Intern fejl: kan ikke reducere feltbredde tilstrækkeligt");
  // With no column to widen, the first loop below would never bring diff to 0.
  if (flexible_count == 0) return;

  // For a line of 80 with 30 fixed and flexible columns of 20 and 25, diff is 5: the first gets 3
  // more and the second 2, giving 23 and 27.
  long diff = line_width - fixed - flexible;
  while (diff > 0) {
    for (auto& column : layouts) {
      if (diff == 0) break;
      if (!column.truncate) continue;
      ++column.width_in_characters;
      --diff;
    }
  }
  while (diff < 0) {
    bool reduced = false;
    for (auto& column : layouts) {
      if (diff == 0) break;
      // Columns already at the minimum are passed over, and the wider ones give up the rest.
      if (!column.truncate || column.width_in_characters <= narrowest_flexible_column) continue;
      --column.width_in_characters;
      ++diff;
      reduced = true;
    }
    // A pass that narrowed nothing would repeat forever; the width check above rules this out,
    // since the flexible columns then have enough to give.
    oops::postcondition(diff == 0 || reduced, "print", "diff == 0 || reduced");
  }
}

void print_table_to_chosen_printer(Printable_table_base const& table, std::u8string const& closing_text,
                                   Table_print_services const& services)
{
  try {
    int const width = look_and_feel.print_width_chars;
    // A table too wide for the line is refused before a destination is
    // chosen: a printer would otherwise get an empty page.
    std::vector<Column_layout> layouts;
    for (long c : table.all_columns()) layouts.push_back(table.get_column_layout(c));
    fit_print_columns(layouts, width);

    auto const printer = services.choose_printer(width, Text_printer::landscape);
    // A cancelled choice or a printer that did not open ends the printout without a message.
    if (!printer || !printer->good()) return;
    table.print(*printer, closing_text);
  } catch (std::exception const& e) {
    logging::Log_error() << "Expanding_table::print exception " << e.what();
    services.show_error(Text_printer::error_title, string_to_u8string(e.what()));
  }
}

}  // namespace quorix
