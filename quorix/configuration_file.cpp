#include "quorix/configuration_file.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/splitter.hpp"
#include "quorix/u8string.hpp"

namespace quorix {
namespace {

constexpr int field_limit = 256;

// Carries no text and is no std::exception: interpret() catches it by itself and adds section, key
// and line.
struct invalid_number {};

unsigned long to_unsigned_long(std::u8string const& value)
{
  // The stream would read "-1" as the largest number.
  auto const first = value.find_first_not_of(u8" \t");
  if (first != value.npos && value[first] == u8'-') throw invalid_number();
  std::istringstream in(u8string_to_string(value));
  unsigned long number = 0;
  in >> number;
  // The number must end the text: "12" passes, while "12x" and "12 " leave characters unread; an
  // empty or too large value sets failbit.
  if (in.fail() || !in.eof()) throw invalid_number();
  return number;
}

}  // namespace

template <>
unsigned long Configuration_file_item::interpret<unsigned long>() const
{
  auto fail = [this](std::string_view reason) {
    composer message;
    if (line != 0)
      message << "fejl i [" << section << "], \"" << key << "\" linje " << line << ", værdi \"" << value
              << "\": " << reason;
    else
      message << "Fejl i defaultværdien \"" << value << "\" for [" << section << "], \"" << key << "\": " << reason;
    return std::runtime_error(message);
  };
  try {
    return to_unsigned_long(value);
  } catch (invalid_number const&) {
    throw fail("ugyldig");
  } catch (std::exception const& e) {
    throw fail(e.what());
  }
}

Configuration_file_section::Configuration_file_section(std::u8string const& name, char8_t separator)
    : separator_(separator), name_(name)
{
}

void Configuration_file_section::add(std::string const& line, int line_number)
{
  Splitter splitter(line);
  auto key = splitter.eat_field(separator_);
  if (key.empty()) return;
  // A repeated key takes the value and line number of its last occurrence.
  items_[std::move(key)] = Item{line_number, splitter.eat_field(0)};
}

Configuration_file_item Configuration_file_section::get(std::u8string const& key,
                                                        std::u8string const& default_value) const
{
  auto const found = items_.find(key);
  if (found == items_.end()) return {name_, key, 0, default_value};
  // A key present with an empty value gives that empty value, not the default.
  return {name_, key, found->second.line, found->second.value};
}

Configuration_file::Configuration_file(std::filesystem::path const& path, char8_t separator)
    : name_(path.u8string()), separator_(separator)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(composer() << "Kunne ikke åbne filen \"" << path.native() << '"');
  init(in);
}

Configuration_file::Configuration_file(std::istream& in, std::u8string const& name, char8_t separator)
    : name_(name), separator_(separator)
{
  init(in);
}

void Configuration_file::init(std::istream& in)
{
  int line_number = 1;
  // Keys before the first heading belong to a section with an empty name.
  Configuration_file_section current(u8"", separator_);
  std::string line;
  // The count goes up in the loop header, so lines skipped by continue are counted too.
  for (; std::getline(in, line); ++line_number) {
    auto const cleaned = sanitize::general(as_u8string_view(line), field_limit);
    if (cleaned.empty() || cleaned.starts_with(u8'#')) continue;
    if (cleaned.starts_with(u8'[')) {
      if (!cleaned.ends_with(u8']'))
        throw std::runtime_error(composer() << "konfigurationsfil \"" << name_ << "\", linje " << line_number
                                            << ": forventede afsluttende ']'");
      // A section name that comes again replaces the earlier section whole; their keys are not
      // merged.
      sections_.insert_or_assign(current.name(), std::move(current));
      // A lone "[" has already failed the test for "]", so the size is at least 2 and the
      // subtraction cannot wrap.
      auto const inner = std::u8string_view(cleaned).substr(1, cleaned.size() - 2);
      current = Configuration_file_section(sanitize::general(inner, field_limit), separator_);
      continue;
    }
    current.add(line, line_number);
  }
  // No heading follows the last section, so without this its keys would be lost.
  sections_.insert_or_assign(current.name(), std::move(current));
}

Configuration_file_item Configuration_file::get(std::u8string const& section, std::u8string const& key,
                                                std::u8string const& default_value) const
{
  auto const found = sections_.find(section);
  // A missing section gives the same kind of item as a missing key.
  if (found == sections_.end()) return {section, key, 0, default_value};
  return found->second.get(key, default_value);
}

Configuration_file_item Configuration_file::get(std::u8string const& section, std::u8string const& key,
                                                std::string const& default_value) const
{
  return get(section, key, string_to_u8string(default_value));
}

}  // namespace quorix
