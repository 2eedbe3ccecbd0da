#include "quorix/non_negative_double.hpp"

#include <charconv>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>

#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

namespace {

// The whole text as a finite number; nothing for anything else. A locale-free
// conversion, so a global Danish locale cannot change what "1.5" means.
std::optional<double> read_whole_number(std::string text)
{
  for (char& c : text)
    if (c == ',') c = '.';
  char const* first = text.data();
  char const* const last = first + text.size();
  // The conversion takes no plus sign of its own.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
  double x = 0;
  auto const [end, error] = std::from_chars(first, last, x);
  // An infinite quantity or zoom factor is no number a user means.
  if (error != std::errc() || end != last || first == last || !std::isfinite(x)) return std::nullopt;
  return x;
}

}  // namespace

non_negative_double::non_negative_double(double x, non_negative_double fallback)
    : value_(x >= 0 ? x : fallback.value())
{
}

non_negative_double::non_negative_double(std::u8string const& text) : non_negative_double(text, non_negative_double())
{
}

non_negative_double::non_negative_double(std::u8string const& text, non_negative_double fallback)
    : value_(fallback.value_)
{
  auto const x = read_whole_number(u8string_to_string(sanitize::general(text, 256)));
  if (x && *x >= 0) value_ = *x;
}

std::string non_negative_double::to_string() const { return is_valid() ? blunt_da_format(value_) : std::string(); }

std::u8string non_negative_double::to_u8string() const { return string_to_u8string(to_string()); }

std::string non_negative_double::blunt_da_format(double x)
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << x;
  std::string text = out.str();
  if (!text.empty() && text.back() == '.')
    text.pop_back();
  else if (auto const point = text.find('.'); point != std::string::npos)
    text[point] = ',';
  return text;
}

std::ostream& operator<<(std::ostream& out, non_negative_double const& x) { return out << x.to_string(); }

}  // namespace quorix
