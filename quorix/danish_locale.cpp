#include "quorix/danish_locale.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <sstream>

#include <boost/locale/conversion.hpp>
#include <boost/locale/generator.hpp>
#include <boost/locale/localization_backend.hpp>

#include "quorix/internal/ascii_case.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace danish_locale {
namespace {

// The thread's locale starts as the global one, which is also what stays
// when no locale can be made.
thread_local std::locale da;
thread_local bool generated = false;

std::locale make_on_icu(std::string const& name)
{
  // ICU carries its own Danish rules; the system's own locales are never asked.
  auto manager = boost::locale::localization_backend_manager::global();
  manager.select("icu");
  boost::locale::generator generator(manager);
  // Only what the program asks of it: ICU's date and number formatters,
  // messages and boundaries cost milliseconds in each thread that makes one.
  generator.categories(boost::locale::collation_facet | boost::locale::convert_facet |
                       boost::locale::codepage_facet | boost::locale::information_facet);
  return generator(name);
}

void do_generate()
{
  try {
    da = make_on_icu(danish_locale_name);
    return;
  } catch (std::exception const&) {
  }
  try {
    da = make_on_icu("");
  } catch (std::exception const&) {
  }
}

bool has_case_mapping(std::locale const& locale) { return std::has_facet<boost::locale::converter<char>>(locale); }

std::u8string ascii_only_case(std::u8string text, bool upper)
{
  for (char8_t& c : text) c = internal::ascii_case(c, upper);
  return text;
}

// The case of a text of ASCII and of the Latin-1 letters that keep to one
// letter of the same block in either case, æ, ø and å among them: as ICU's
// Danish rules map them, without making the thread's ICU locale, which costs
// a book's opening more than reading its chart. Empty for any other text.
std::optional<std::u8string> latin1_case(std::u8string const& text, bool upper)
{
  std::u8string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto const c = out[i];
    if (c < 0x80) {
      out[i] = internal::ascii_case(c, upper);
      continue;
    }
    // U+00C0 to U+00DE and U+00E0 to U+00FE, the signs × and ÷ not, as two bytes.
    if (c != 0xC3 || i + 1 == out.size()) return std::nullopt;
    auto const second = out[++i];
    bool const capital = second >= 0x80 && second <= 0x9E && second != 0x97;
    bool const small = second >= 0xA0 && second <= 0xBE && second != 0xB7;
    if (!capital && !small) return std::nullopt;
    if (upper && small) out[i] = static_cast<char8_t>(second - 0x20);
    if (!upper && capital) out[i] = static_cast<char8_t>(second + 0x20);
  }
  return out;
}

std::u8string mapped_case(std::u8string const& text, bool upper)
{
  if (auto mapped = latin1_case(text, upper)) return *std::move(mapped);
  generate();
  if (!has_case_mapping(da)) return ascii_only_case(text, upper);
  auto const bytes = u8string_to_string(text);
  return string_to_u8string(upper ? boost::locale::to_upper(bytes, da) : boost::locale::to_lower(bytes, da));
}

}  // namespace

void generate()
{
  if (generated) return;
  do_generate();
  generated = true;
}

std::locale get()
{
  generate();
  return da;
}

std::u8string to_upper(std::u8string const& text) { return mapped_case(text, true); }

std::u8string to_lower(std::u8string const& text) { return mapped_case(text, false); }

bool u8comparator::operator()(std::u8string const& a, std::u8string const& b) const
{
  generate();
  auto const& collation = std::use_facet<std::collate<char>>(da);
  return collation.compare(as_charptr(a.data()), as_charptr(a.data() + a.size()), as_charptr(b.data()),
                           as_charptr(b.data() + b.size())) < 0;
}

}  // namespace danish_locale

temporary_locale::temporary_locale(std::locale const& locale) : previous_(std::locale::global(locale)) {}

temporary_locale::~temporary_locale()
{
  try {
    std::locale::global(previous_);
  } catch (...) {
  }
}

std::u8string da_format(double x)
{
  std::ostringstream out;
  out << x;
  auto text = out.str();
  if (auto const point = text.find('.'); point != std::string::npos) text[point] = ',';
  return string_to_u8string(text);
}

bool operator<(std::u8string const& a, std::u8string const& b) { return danish_locale::u8comparator()(a, b); }

}  // namespace quorix
