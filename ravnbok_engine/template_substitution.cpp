#include "ravnbok_engine/template_substitution.hpp"

#include <algorithm>

namespace quorix {
namespace {

constexpr std::u8string_view open_begin = u8"<??";
constexpr std::u8string_view open_end = u8"!!>";
constexpr std::u8string_view close_begin = u8"<!!";
constexpr std::u8string_view close_end = u8R"(??>)";

bool has_value(Template_values const& values, std::u8string const& key)
{
  auto const found = values.find(key);
  return found != values.end() && !found->second.empty();
}

}  // namespace

find_conditional_result find_conditional(std::u8string const& text)
{
  find_conditional_result result;
  auto const start = text.find(open_begin);
  if (start == std::u8string::npos) return result;
  auto const key_start = start + open_begin.size();
  auto const key_end = text.find(open_end, key_start);
  if (key_end == std::u8string::npos) return result;

  result.start = start;
  result.open_length = key_end + open_end.size() - start;
  result.key = text.substr(key_start, key_end - key_start);
  std::u8string const closing = std::u8string(close_begin) + result.key + std::u8string(close_end);
  auto const close_start = text.find(closing, key_end + open_end.size());
  if (close_start != std::u8string::npos) {
    result.close_start = close_start;
    result.close_length = closing.size();
    result.block_length = close_start + closing.size() - start;
  }
  return result;
}

std::u8string substitute_conditionals(std::u8string_view text, Template_values const& values)
{
  std::u8string result(text);
  // Every round removes at least the opening marker, so this ends.
  while (auto const block = find_conditional(result)) {
    if (has_value(values, block.key)) {
      if (block.close_start != find_conditional_result::npos) result.erase(block.close_start, block.close_length);
      result.erase(block.start, block.open_length);
    } else {
      result.erase(block.start, block.block_length);
    }
  }
  return result;
}

std::vector<std::u8string> substitute_conditionals(std::vector<std::u8string> const& lines,
                                                   Template_values const& values)
{
  std::vector<std::u8string> result;
  for (auto const& line : lines) {
    auto resolved = substitute_conditionals(line, values);
    if (resolved.empty() && !line.empty()) continue;
    result.push_back(std::move(resolved));
  }
  return result;
}

std::u8string substitute_keysymbols(std::u8string_view text, Template_values const& values)
{
  // One pass over the template's own text: an inserted value is never
  // searched again, so a customer named "<firmabankkonto>" prints as such.
  std::u8string result;
  std::vector<Template_values::const_iterator> used;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto const open = text.find(u8'<', pos);
    if (open == std::u8string_view::npos) break;
    result.append(text, pos, open - pos);
    auto const close = text.find(u8'>', open + 1);
    if (close == std::u8string_view::npos) {
      pos = open;
      break;
    }
    auto const key = values.find(std::u8string(text.substr(open + 1, close - open - 1)));
    bool const first_use = key != values.end() && std::find(used.begin(), used.end(), key) == used.end();
    if (first_use) {
      used.push_back(key);
      result += key->second;
      pos = close + 1;
    } else {
      // The "<" may open a key further on, as in "+71<<fik-betalingsid>".
      result += u8'<';
      pos = open + 1;
    }
  }
  result.append(text.substr(std::min(pos, text.size())));
  return result;
}

std::vector<std::u8string> substitute_keysymbols(std::vector<std::u8string> const& lines,
                                                 Template_values const& values)
{
  std::vector<std::u8string> result;
  result.reserve(lines.size());
  for (auto const& line : lines) result.push_back(substitute_keysymbols(line, values));
  return result;
}

std::u8string do_substitutions(std::u8string const& text, Template_values const& values)
{
  return substitute_keysymbols(substitute_conditionals(text, values), values);
}

std::vector<std::u8string> do_substitutions(std::vector<std::u8string> const& lines, Template_values const& values)
{
  return substitute_keysymbols(substitute_conditionals(lines, values), values);
}

std::vector<std::u8string> substitute_newline_symbols(std::u8string const& text)
{
  static constexpr std::u8string_view newline_symbol = u8"\\n";
  std::vector<std::u8string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    auto const symbol = text.find(newline_symbol, start);
    pieces.push_back(text.substr(start, symbol == std::u8string::npos ? std::u8string::npos : symbol - start));
    if (symbol == std::u8string::npos) break;
    start = symbol + newline_symbol.size();
  }
  return pieces;
}

}  // namespace quorix
