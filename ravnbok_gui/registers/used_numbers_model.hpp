// The voucher and invoice numbers a journal uses, compressed into runs of
// consecutive numbers, so that gaps in the numbering show at a glance. A run
// never crosses from voucher numbers to invoice numbers.
#pragma once

#include <set>
#include <vector>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/table_rows.hpp"

namespace quorix {

struct Number_run {
  Transaction_or_invoice_number first;
  Transaction_or_invoice_number last;

  friend bool operator==(Number_run const&, Number_run const&) = default;
};

// In the set's order: voucher numbers, then invoice numbers.
std::vector<Number_run> used_number_runs(std::set<Transaction_or_invoice_number> const& used);

// "fra nummer", "til nummer" and an empty column that takes the spare width.
std::vector<Column_format> used_number_columns();
// The run's cells, which come empty.
void used_number_row(Number_run const& run, Table_row& row);

}  // namespace quorix
