// The seven written forms of a calendar date: which form a cleaned text has
// and where its numbers and month name stand. Nothing here checks the
// calendar or turns two-digit years into years; simple_date.cpp does that.
#pragma once

#include <array>
#include <string_view>

namespace quorix::date_forms {

struct Match {
  int form = 0;  // 1 to 7; 0 when the text has none of the forms
  // The parts as written, views into the text: three, or four in form 4.
  std::array<std::string_view, 4> part{};
};

// The form of the text, read by hand: the same language as the regular
// expressions below, several times faster.
Match recognize(std::string_view text);

// The same answer from the forms' regular expressions; kept as the reference
// the hand-written reader is tested and measured against.
Match recognize_by_regex(std::string_view text);

}  // namespace quorix::date_forms
