/*
 * Wraps a text line by line: wrapped_text splits it at "\n" and keeps those breaks, empty lines
 * included, while append_wrapped puts as many words on each line as width_of allows.
 */
#include "ravnbok_gui_base/wrapped_text.hpp"

namespace quorix {
namespace {

void append_wrapped(std::string& out, std::string_view line, int width,
                    std::function<int(std::string_view)> const& width_of)
{
  if (width_of(line) <= width) {
    out += line;
    return;
  }
  std::string current;
  bool first_word = true;
  while (!line.empty()) {
    auto const blank = line.find(' ');
    auto const word = line.substr(0, blank);
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    // A leading blank gives an empty first word, so a flag marks the first word, not an empty
    // current; the indentation survives.
    if (first_word) {
      current = word;
      first_word = false;
      continue;
    }
    // Counting characters with width 7, "aa bbb cccc" gives "aa bbb" (6), then 11 is too wide and
    // "cccc" starts a new line.
    auto candidate = current + " ";
    candidate += word;
    if (width_of(candidate) <= width) {
      current = std::move(candidate);
    } else {
      out += current + "\n";
      current = word;
    }
  }
  out += current;
}

}  // namespace

std::string wrapped_text(std::string_view text, int width, std::function<int(std::string_view)> const& width_of)
{
  std::string out;
  for (;;) {
    auto const end = text.find('\n');
    append_wrapped(out, text.substr(0, end), width, width_of);
    if (end == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(end + 1);
  }
}

}  // namespace quorix
