// What every pick-one-from-a-list table shares: a read-only table in one of
// the row-selection styles, with type-ahead on one column (a typed letter
// moves the cursor to the first row whose text begins with it, in either
// case), moving the cursor onto a row, and whether the table holds a pick.
#pragma once

#include <string>

#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Selection_table_base : public Expanding_input_table {
public:
  // Type-ahead starts off.
  Selection_table_base(int x, int y, int w, int h, int columns, Expanding_input_table::Style style);

  void set_letter_select_column(long column) { letter_select_column = column; }
  long get_letter_select_column() const { return letter_select_column; }
  // Nothing when the row is not in the table.
  void focus_on_row(long row);

  // A letter searches the type-ahead column from the top; other text, and
  // letters no row begins with, go to the table's own handling.
  int handle_text_event(std::u8string const& text) override;

  virtual bool has_result() const;

protected:
  // The grid of every list: no row headers, rows of one height, columns the
  // user may narrow down to 20 pixels.
  void set_list_grid(bool column_headings);
  // One cell of a list whose rows that may not be picked keep their place
  // but are drawn in their own colours: the text given, in the colours of
  // the row's kind and of the cursor or selection on it.
  void draw_selection_cell(long row, long column, int x, int y, int w, int h, bool selectable,
                           std::u8string const& text);

  long letter_select_column = -1;
};

// Whether the text begins with the same letter as the typed text, the
// Danish way without regard to case: "æ" matches "Æble".
bool begins_with_typed_letter(std::u8string const& text, std::u8string const& typed);

}  // namespace quorix
