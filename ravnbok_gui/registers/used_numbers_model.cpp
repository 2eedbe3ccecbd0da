/*
 * Folds a sorted set of numbers into runs in one pass and lays out their table columns.
 */
#include "ravnbok_gui/registers/used_numbers_model.hpp"

namespace quorix {

std::vector<Number_run> used_number_runs(std::set<Transaction_or_invoice_number> const& used)
{
  std::vector<Number_run> runs;
  for (auto const& number : used) {
    if (!runs.empty()) {
      auto& run = runs.back();
      // Ascending order lets a comparison with the latest run suffice: vouchers 1, 2, 3, 5 give
      // the runs 1 to 3 and 5 to 5.
      if (number.is_invoice() == run.last.is_invoice() && number.get_value() == run.last.get_value() + 1) {
        run.last = number;
        continue;
      }
    }
    runs.push_back({number, number});
  }
  return runs;
}

std::vector<Column_format> used_number_columns()
{
  using enum Column_alignment;
  return {{u8"fra", u8"nummer", right, 8}, {u8"til", u8"nummer", right, 8}, {u8"", u8"", right, -8}};
}

void used_number_row(Number_run const& run, Table_row& row)
{
  row[0].text = run.first.to_u8string();
  row[1].text = run.last.to_u8string();
}

}  // namespace quorix
