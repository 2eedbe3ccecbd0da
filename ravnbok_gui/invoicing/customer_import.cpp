#include "ravnbok_gui/invoicing/customer_import.hpp"

#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/logging.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix {
namespace {

[[noreturn]] void refuse_line(int number, std::string const& message)
{
  throw std::runtime_error(composer() << "Linje " << number << ": " << message);
}

bool starts_as_utf16(std::string_view bytes) { return bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff"); }

std::size_t code_points(std::string_view utf8)
{
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
  return count;
}

void check_line(std::string_view line, int number)
{
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!utf_convert::is_valid_utf8(line)) refuse_line(number, "Filen er ikke i utf8-format!");
  if (number == 1 && line.starts_with("\xef\xbb\xbf")) line.remove_prefix(3);
  if (code_points(line) > max_line_characters)
    refuse_line(number, composer() << "Linjen er for lang (over " << max_line_characters << " tegn)");
}

// The whole file, each line checked for what the CSV reader would read
// wrongly or take unbounded room for: text that is not UTF-8, and a line far
// longer than a customer's (the reader would cut it and drop fields). A
// UTF-16 file is left to the reader, which refuses it in its own words.
std::string checked_text(std::istream& in)
{
  // Four bytes a character at most, and a carriage return.
  std::size_t const max_line_bytes = 4 * max_line_characters + 1;
  std::string text;
  std::size_t line_start = 0;
  int number = 1;
  std::vector<char> buffer(1 << 16);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    std::string_view const chunk(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (text.empty() && starts_as_utf16(chunk)) return std::string(chunk);
    for (char c : chunk) {
      if (c == '\n') {
        check_line(std::string_view(text).substr(line_start), number);
        ++number;
        text += c;
        line_start = text.size();
        continue;
      }
      text += c;
      if (text.size() - line_start > max_line_bytes)
        refuse_line(number, composer() << "Linjen er for lang (over " << max_line_characters << " tegn)");
    }
  }
  if (in.bad()) throw std::runtime_error("Fejl ved læsning af filen");
  check_line(std::string_view(text).substr(line_start), number);
  return text;
}

// The reader leaves out the empty field after a separator that ends its
// line, but the separator still makes a second column: "k6;" is a shortcut
// and an empty name.
bool ends_with_separator(csv::Reader const& reader)
{
  auto line = reader.raw_line();
  while (line.ends_with('\r')) line.remove_suffix(1);
  return !line.empty() && static_cast<char8_t>(line.back()) == reader.separator();
}

Customer customer_of(std::vector<std::u8string> const& fields)
{
  Customer customer;
  std::u8string* const columns[] = {&customer.shortcut, &customer.name,     &customer.email,    &customer.phone,
                                    &customer.address1, &customer.address2, &customer.address3, &customer.address4,
                                    &customer.cvr,      &customer.note1,    &customer.note2};
  long index = 0;
  for (auto* column : columns) *column = csv::get_field(fields, index++);
  customer.assign_uuid();
  return customer;
}

}  // namespace

Customer_import read_customer_import(std::istream& in, Customers const& existing)
{
  std::istringstream text(checked_text(in));
  csv::Reader reader(text, true, csv::auto_traits());
  Customer_import result;
  composer skipped;
  std::vector<std::u8string> fields;
  for (int number = 2;; ++number) {
    reader.get(fields);
    if (!reader) {
      logging::Log_debug() << "no more fields";
      break;
    }
    if (fields.empty()) {
      logging::Log_debug() << "line " << number << " empty";
      continue;
    }
    logging::Log_debug() << "line " << number << " not empty";
    try {
      // One field means the line was not cut at the heading's separator.
      if (fields.size() < 2 && !ends_with_separator(reader))
        throw std::runtime_error("Linjen har kun én kolonne - genvej og navn skal stå i kolonne A og B, adskilt med "
                                 "samme skilletegn som i overskriften");
      auto const customer = customer_of(fields);
      auto const taken = [&](std::u8string const& text) {
        return existing.name_or_shortcut_exists(text) || result.customers.name_or_shortcut_exists(text);
      };
      std::u8string const* reported = taken(customer.name)       ? &customer.name
                                      : taken(customer.shortcut) ? &customer.shortcut
                                                                 : nullptr;
      if (reported) {
        skipped << "Linje " << number << ": Kunde med navn eller genvej '" << *reported << "' findes allerede\n"
                << "- posten overspringes\n";
        continue;
      }
      result.customers.add(customer);
    } catch (std::exception const& e) {
      logging::Log_debug() << "line " << number << ": " << e.what();
      refuse_line(number, e.what());
    }
  }
  if (reader.bad()) throw std::runtime_error("Fejl ved læsning af filen");
  result.skipped = skipped;
  return result;
}

Customer_import read_customer_import(std::filesystem::path const& file, Customers const& existing)
{
  logging::Log_debug() << "additional customers from " << file.native();
  Regular_file_stream in(file);
  if (!in.is_open()) throw std::runtime_error("Filen kunne ikke åbnes");
  return read_customer_import(in, existing);
}

}  // namespace quorix
