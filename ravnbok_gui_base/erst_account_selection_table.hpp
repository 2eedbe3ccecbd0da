// The public standard chart as a list to pick a reporting line from: every
// line in number order, headings and totals included so the chart keeps its
// shape, but drawn in their own colours and never picked.
#pragma once

#include <string>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui_base/selection_table_base.hpp"

namespace quorix {

class ERST_layout;

class ERST_account_selection_table_base : public Selection_table_base {
public:
  struct parameter_type {
    // The cursor goes to this line, or the next one after it.
    ERST_number start;
  };

  ERST_account_selection_table_base(int x, int y, int w, int h, parameter_type p);

  void populate(ERST_number start);

  void resulting_cursor_position(long row, long column) override;
  void draw_non_edit_cell(long row, long column, int x, int y, int w, int h) override;

protected:
  bool is_heading_row(long row) const;
  // The line under the cursor when it takes accounts, else invalid.
  ERST_number current;

private:
  void take_row(long row);

  long number_column = 0;
  long tag_column = 1;
  long name_column = 2;
  ERST_layout const* erst;
};

class ERST_account_selection_table : public ERST_account_selection_table_base {
public:
  using ERST_account_selection_table_base::ERST_account_selection_table_base;

  bool has_result() const override;
  ERST_number get_result() const;
};

// The standard chart's lines, the cursor on the start line or the next one
// after it; the picked line's number, invalid when the user cancels.
ERST_number Select_erst_account(std::u8string const& title, ERST_number start);

}  // namespace quorix
