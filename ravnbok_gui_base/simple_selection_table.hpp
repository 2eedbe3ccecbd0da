// A list of plain texts to pick one from, one text a row in a single
// stretching column without headings.
#pragma once

#include <string>
#include <vector>

#include "ravnbok_gui_base/selection_table_base.hpp"

namespace quorix {

class Simple_selection_table : public Selection_table_base {
public:
  struct parameter_type {
    std::vector<std::u8string> const& items;
    // Row 0 when it is not a row of the list.
    long preselected = 0;
    // Type-ahead on the texts.
    bool letter_select = false;
  };

  Simple_selection_table(int x, int y, int w, int h, parameter_type p);

  // An empty list holds no pick.
  bool has_result() const override;
  // The text of the cursor's row; empty when there is none.
  std::u8string get_result() const;

private:
  std::vector<std::u8string> items;
};

}  // namespace quorix
