// Filling the invoice templates from a key table: conditional blocks
// "<??key!!>…<!!key??>", kept when the key has a non-empty value and removed
// otherwise, then keys "<key>" replaced by their values. Values are data,
// never template: what a value holds is inserted as it stands.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

using Template_values = std::map<std::u8string, std::u8string>;

// The first conditional block of a text. Positions are byte offsets; npos
// means none, and a block_length of npos reaches to the end of the text.
struct find_conditional_result {
  static constexpr std::size_t npos = std::u8string::npos;

  std::size_t start = npos;
  std::size_t open_length = 0;
  std::u8string key;
  std::size_t close_start = npos;
  std::size_t close_length = 0;
  std::size_t block_length = npos;

  explicit operator bool() const { return start != npos; }
};

find_conditional_result find_conditional(std::u8string const& text);

std::u8string substitute_conditionals(std::u8string_view text, Template_values const& values);
// A line that only a removed block made empty goes; an empty line stays.
std::vector<std::u8string> substitute_conditionals(std::vector<std::u8string> const& lines,
                                                   Template_values const& values);

// Each key is replaced once, at its first place in the text.
std::u8string substitute_keysymbols(std::u8string_view text, Template_values const& values);
std::vector<std::u8string> substitute_keysymbols(std::vector<std::u8string> const& lines,
                                                 Template_values const& values);

// Blocks first, so that markers inside a value are never taken for a block.
std::u8string do_substitutions(std::u8string const& text, Template_values const& values);
std::vector<std::u8string> do_substitutions(std::vector<std::u8string> const& lines, Template_values const& values);

// The pieces between newline symbols (a backslash and the letter n); a
// symbol at the very end makes no empty last piece.
std::vector<std::u8string> substitute_newline_symbols(std::u8string const& text);

}  // namespace quorix
