#include "quorix/csv.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix::csv {
namespace {

// A line is cut here, which bounds the fields of one row. Every row the
// program writes must fit: a field of 256 quotes takes 514 characters
// written, and a customer's row holds twelve such fields.
constexpr int line_limit = 16384;
constexpr int field_limit = 256;

void check_for_embedded_control_chars(std::u8string_view line, int line_number)
{
  // Skip eight bytes at a time while none is below 0x20 (TAB included); the
  // bytes from the first such word on are looked at one by one.
  std::size_t clean = 0;
  for (; clean + 8 <= line.size(); clean += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + clean, sizeof word);
    if ((word - 0x2020202020202020u) & ~word & 0x8080808080808080u) break;
  }
  for (char8_t c : line.substr(clean)) {
    if (c < 0x20 && c != u8'\t')
      throw std::runtime_error(composer() << "Uventet kontroltegn i filen, linje " << line_number << ": " << std::hex
                                          << unsigned{c} << "H");
  }
}

// Cuts one cleaned line into fields at once. The fields go into the given
// row, whose strings are written over so that their room is used again.
class Line_splitter {
public:
  Line_splitter(std::u8string_view line, char8_t separator, std::vector<std::u8string>& fields)
      : rest_(line), separator_(separator), line_length_(static_cast<long long>(line.size())), fields_(fields)
  {
    std::size_t count = 0;
    for (std::u8string_view field; eat_field(field); ++count) {
      auto const cleaned = sanitize::general(field, field_limit, cleaned_);
      if (count < fields_.size())
        fields_[count].assign(cleaned);
      else
        fields_.emplace_back(cleaned);
    }
    fields_.resize(count);
  }

  std::vector<std::u8string>& operator()() { return fields_; }

private:
  // The field is a view of the line, or of field_ when doubled quotes had
  // to be made single.
  bool eat_field(std::u8string_view& field)
  {
    field = {};
    if (can_eat(separator_)) {
      eat();
      return true;
    }
    if (can_eat(u8'"')) {
      eat();
      field = eat_quoted_field();
      return true;
    }
    return eat_unquoted_field(field);
  }

  // Quotes inside an unquoted field are plain characters.
  bool eat_unquoted_field(std::u8string_view& field)
  {
    if (empty()) return false;
    auto const end = rest_.find(separator_);
    field = rest_.substr(0, end);
    rest_.remove_prefix(end == rest_.npos ? rest_.size() : end + 1);
    return true;
  }

  std::u8string_view eat_quoted_field()
  {
    bool collected = false;
    for (;;) {
      auto const quote = rest_.find(u8'"');
      if (quote == rest_.npos)
        throw std::runtime_error(composer() << "position " << line_length_ + 1 << ": uafsluttet felt ved linjeslut");
      auto const piece = rest_.substr(0, quote);
      rest_.remove_prefix(quote + 1);
      if (can_eat(u8'"')) {
        eat();
        if (!collected) field_.clear();
        collected = true;
        field_.append(piece);
        field_ += u8'"';
        continue;
      }
      if (!empty() && !can_eat(separator_))
        throw std::runtime_error(composer() << "position " << pos() + 1 << ": forventede separator eller linieslut");
      eat();
      if (!collected) return piece;
      field_.append(piece);
      return field_;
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
  std::u8string cleaned_;
  std::vector<std::u8string>& fields_;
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
  std::getline(in_, raw_);
  if (in_.bad()) throw std::runtime_error("fejl under læsning");

  if (raw_.starts_with("\xff\xfe") || raw_.starts_with("\xfe\xff"))
    throw std::runtime_error(
        "Filen er i UTF-16 format (det, Microsoft kalder \"Unicode\"). Dette understøttes ikke - brug venligst UTF-8");
  if (raw_.starts_with("\xef\xbb\xbf")) raw_.erase(0, 3);
  if (!utf_convert::is_valid_utf8(raw_)) throw std::runtime_error("Filen er ikke i utf8-format!");

  first_line_ = clean_line();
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

std::u8string_view Reader::clean_line()
{
  auto const line = sanitize::copy_valid_utf8(raw_, line_limit, line_storage_);
  // CR and LF are whole characters in valid UTF-8, so bytes will do here.
  return line.substr(0, line.find_last_not_of(u8"\r\n") + 1);
}

void Reader::try_traits(traits candidate)
{
  auto const remembered = traits_;
  auto remembered_fields = std::move(header_);
  header_.clear();
  traits_ = candidate;
  split(first_line_, 1, true, header_);
  if (!remembered.is_auto() && header_.size() <= remembered_fields.size()) {
    traits_ = remembered;
    header_ = std::move(remembered_fields);
  }
}

Reader& Reader::get(std::vector<std::u8string>& row)
{
  if (first_line_pending_) {
    first_line_pending_ = false;
    // Split again, loudly: the quiet split of the separator detection must not
    // hide a broken first row of data.
    split(first_line_, 1, false, row);
    return *this;
  }

  try {
    std::getline(in_, raw_);
    if (in_.bad()) throw std::runtime_error("fejl under læsning");
    if (in_.fail()) {
      row.clear();
      return *this;
    }
    if (!utf_convert::is_valid_utf8(raw_)) throw std::runtime_error("Filen er ikke i utf8-format!");
    auto const line = clean_line();
    ++line_number_;
    check_for_embedded_control_chars(line, line_number_);
    split(line, line_number_, false, row);
  } catch (...) {
    row.clear();
    throw;
  }
  return *this;
}

void Reader::split(std::u8string_view line, int line_number, bool quiet, std::vector<std::u8string>& row) const
{
  try {
    Line_splitter(line, traits_.separator(), row);
  } catch (std::exception const& e) {
    row.clear();
    if (quiet) return;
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
  // A reader settles the separator on the first line, and one that began
  // with the separator could split into more fields at another candidate:
  // an empty first field there is a pair of quotes, which splits under
  // this separator alone.
  if (first_row_ && traits_.quote() && !row.empty() && row.front().empty()) line_ += "\"\"";
  first_row_ = false;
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
