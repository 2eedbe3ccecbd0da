// The content of one table cell, stored as its column's field interpreted
// it: whether the text is valid, whether it is empty, and its raw (blank
// tests), canonical (copying and printing) and friendly (drawing) forms.
#pragma once

#include <string>

namespace quorix {

struct Table_display_element {
  bool valid = false;
  bool empty = true;
  std::u8string raw;
  std::u8string canonical;
  std::u8string friendly;

  friend bool operator==(Table_display_element const&, Table_display_element const&) = default;
};

}  // namespace quorix
