#include "quorix/csv.hpp"

#include <stdexcept>
#include <string_view>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix::csv {
namespace {

constexpr int line_limit = 4096;
constexpr int field_limit = 256;

std::u8string clean_line(std::string const& raw)
{
  auto line = sanitize::copy_valid_utf8(raw, line_limit);
  // CR and LF are whole characters in valid UTF-8, so bytes will do here.
  line.erase(line.find_last_not_of(u8"\r\n") + 1);
  return line;
}

void check_for_embedded_control_chars(std::u8string_view line, int line_number)
{
  for (char8_t c : line) {
    if (c < 0x20 && c != u8'\t')
      throw std::runtime_error(composer() << "Uventet kontroltegn i filen, linje " << line_number << ": " << std::hex
                                          << unsigned{c} << "H");
  }
}

// Cuts one cleaned line into fields at once.
class Line_splitter {
public:
  Line_splitter(std::u8string_view line, char8_t separator)
      : rest_(line), separator_(separator), line_length_(static_cast<long long>(line.size()))
  {
    while (eat_field()) fields_.push_back(sanitize::general(field_, field_limit));
  }

  std::vector<std::u8string>& operator()() { return fields_; }

private:
  bool eat_field()
  {
    field_.clear();
    if (can_eat(separator_)) {
      eat();
      return true;
    }
    if (can_eat(u8'"')) {
      eat();
      eat_quoted_field();
      return true;
    }
    return eat_unquoted_field();
  }

  // Quotes inside an unquoted field are plain characters.
  bool eat_unquoted_field()
  {
    if (empty()) return false;
    auto const end = rest_.find(separator_);
    field_.assign(rest_.substr(0, end));
    rest_.remove_prefix(end == rest_.npos ? rest_.size() : end + 1);
    return true;
  }

  void eat_quoted_field()
  {
    for (;;) {
      auto const quote = rest_.find(u8'"');
      if (quote == rest_.npos)
        throw std::runtime_error(composer() << "position " << line_length_ + 1 << ": uafsluttet felt ved linjeslut");
      field_.append(rest_.substr(0, quote));
      rest_.remove_prefix(quote + 1);
      if (can_eat(u8'"')) {
        eat();
        field_ += u8'"';
      } else if (empty()) {
        return;
      } else if (can_eat(separator_)) {
        eat();
        return;
      } else {
        throw std::runtime_error(composer() << "position " << pos() + 1 << ": forventede separator eller linieslut");
      }
    }
  }

  char8_t eat()
  {
    if (empty()) return 0;
    char8_t const c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }
  bool can_eat(char8_t c) const { return front() == c && !empty(); }
  char8_t front() const { return empty() ? 0 : rest_.front(); }
  bool empty() const { return rest_.empty(); }
  // Bytes of the line taken so far.
  long long pos() const { return line_length_ - static_cast<long long>(rest_.size()); }

  std::u8string_view rest_;
  char8_t separator_;
  long long line_length_;
  std::u8string field_;
  std::vector<std::u8string> fields_;
};

void append_sanitized_and_quoted(std::string& out, std::u8string const& field, bool quote)
{
  if (field.empty()) return;
  if (quote) out += '"';
  for (char8_t c : field) {
    if (c == u8'"') {
      out += quote ? "\"\"" : "\"";
    } else if (c == u8'\t') {
      out += ' ';
    } else if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
    }
  }
  if (quote) out += '"';
}

}  // namespace

Reader::Reader(std::istream& in, bool has_header, traits dialect)
    : in_(in), traits_(dialect), first_line_pending_(!has_header)
{
  if (in_.fail()) throw std::runtime_error("fejl ved åbning af filen");
  std::string raw;
  std::getline(in_, raw);
  if (in_.bad()) throw std::runtime_error("fejl under læsning");

  if (raw.starts_with("\xff\xfe") || raw.starts_with("\xfe\xff"))
    throw std::runtime_error(
        "Filen er i UTF-16 format (det, Microsoft kalder \"Unicode\"). Dette understøttes ikke - brug venligst UTF-8");
  if (raw.starts_with("\xef\xbb\xbf")) raw.erase(0, 3);
  if (!utf_convert::is_valid_utf8(raw)) throw std::runtime_error("Filen er ikke i utf8-format!");

  first_line_ = clean_line(raw);
  check_for_embedded_control_chars(first_line_, 1);

  // The first candidate wins unless a later one splits the line into more
  // fields; a tie keeps the earlier separator.
  if (traits_.is_auto()) {
    try_traits(danish_traits());
    try_traits(tab_traits());
    try_traits(comma_traits());
  } else {
    try_traits(traits_);
  }
}

void Reader::try_traits(traits candidate)
{
  auto const remembered = traits_;
  auto remembered_fields = std::move(header_);
  traits_ = candidate;
  header_ = get(first_line_, 1, true);
  if (!remembered.is_auto() && header_.size() <= remembered_fields.size()) {
    traits_ = remembered;
    header_ = std::move(remembered_fields);
  }
}

Reader& Reader::get(std::vector<std::u8string>& row)
{
  row.clear();
  if (first_line_pending_) {
    first_line_pending_ = false;
    // Split again, loudly: the quiet split of the separator detection must not
    // hide a broken first row of data.
    row = get(first_line_, 1, false);
    return *this;
  }

  std::string raw;
  std::getline(in_, raw);
  if (in_.bad()) throw std::runtime_error("fejl under læsning");
  if (in_.fail()) return *this;
  if (!utf_convert::is_valid_utf8(raw)) throw std::runtime_error("Filen er ikke i utf8-format!");
  auto const line = clean_line(raw);
  ++line_number_;
  check_for_embedded_control_chars(line, line_number_);
  row = get(line, line_number_, false);
  return *this;
}

std::vector<std::u8string> Reader::get(std::u8string const& line, int line_number, bool quiet) const
{
  try {
    return std::move(Line_splitter(line, traits_.separator())());
  } catch (std::exception const& e) {
    if (quiet) return {};
    logging::Log_debug() << "csv::reader::get line " << line_number << ": \"" << line << "\": " << e.what();
    throw std::runtime_error(composer() << "fejl ved læsning af data i csv-format, linje " << line_number << ":\n"
                                        << e.what());
  }
}

Writer::Writer(std::ostream& out, std::vector<std::u8string> const& header, traits dialect)
    : out_(out), traits_(dialect)
{
  oops::precondition(!dialect.is_auto(), "csv::Writer", "!dialect.is_auto()");
  if (!header.empty()) put(header);
}

Writer& Writer::put(std::vector<std::u8string> const& row)
{
  line_.clear();
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) line_ += static_cast<char>(traits_.separator());
    append_sanitized_and_quoted(line_, row[i], traits_.quote());
  }
  line_ += '\n';
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  return *this;
}

std::u8string get_field(std::vector<std::u8string> const& row, long index)
{
  if (index < 0 || static_cast<std::size_t>(index) >= row.size()) return {};
  return row[static_cast<std::size_t>(index)];
}

bool is_all_blanks(std::vector<std::u8string> const& row)
{
  for (auto const& field : row)
    if (!field.empty()) return false;
  return true;
}

}  // namespace quorix::csv
