#include "quorix/csv.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"

namespace quorix::csv {
namespace {

// A line is cut here, which bounds the fields of one row. Every row the
// program writes must fit: a field of 256 quotes takes 514 characters
// written, and a customer's row holds twelve such fields.
constexpr int line_limit = 16384;
constexpr int field_limit = 256;

[[noreturn]] void throw_control_char(char8_t c, int line_number)
{
  throw std::runtime_error(composer() << "Uventet kontroltegn i filen, linje " << line_number << ": " << std::hex
                                      << unsigned{c} << "H");
}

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
  for (char8_t c : line.substr(clean))
    if (c < 0x20 && c != u8'\t') throw_control_char(c, line_number);
}

bool has_byte_below(std::uint64_t word, std::uint64_t bound)
{
  return (word - bound * 0x0101010101010101u) & ~word & 0x8080808080808080u;
}

bool has_byte(std::uint64_t word, std::uint64_t byte) { return has_byte_below(word ^ (byte * 0x0101010101010101u), 1); }

// The bytes at the start of a field that the writer puts as they are: all
// but control bytes, DEL and quotes. Eight at a time while none is another.
std::size_t as_is_prefix(std::u8string_view field)
{
  std::size_t i = 0;
  for (; i + 8 <= field.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + i, sizeof word);
    if (has_byte_below(word, 0x20) || has_byte(word, u8'"') || has_byte(word, 0x7f)) break;
  }
  while (i < field.size() && field[i] >= 0x20 && field[i] != u8'"' && field[i] != 0x7f) ++i;
  return i;
}

// What one pass over a line finds: whether it is well-formed UTF-8 in the
// strict sense, and whether it holds a byte that field cleaning removes (a
// control byte, TAB and DEL included).
struct Line_scan {
  bool strict_utf8 = true;
  bool has_control = false;
};

Line_scan scan(std::u8string_view line)
{
  Line_scan found;
  std::size_t i = 0;
  while (i < line.size()) {
    // Eight bytes at a time while all are printable ASCII, then the next
    // eight one by one.
    for (; i + 8 <= line.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, line.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) || has_byte_below(word, 0x20) || has_byte(word, 0x7f)) break;
    }
    auto const stop = std::min(line.size(), i + 8);
    while (i < stop) {
      char8_t const c = line[i];
      if (c < 0x80) {
        if (c < 0x20 || c == 0x7F) found.has_control = true;
        ++i;
        continue;
      }
      auto const length = utf_convert::strict_sequence_length(line.substr(i));
      if (length == 0) {
        found.strict_utf8 = false;
        return found;
      }
      i += length;
    }
  }
  return found;
}

// Cuts one checked line into fields at once, each cleaned as a stored field:
// views of the line, or of the row's storage where a field had to be
// rewritten. A malformed line throws, or when `quiet` leaves no fields: the
// separator's detection tries lines that fail, and a first exception costs
// a start the unwinder's tables.
class Line_splitter {
public:
  Line_splitter(std::u8string_view line, char8_t separator, bool plain, std::vector<std::u8string_view>& fields,
                std::deque<std::u8string>& storage, std::u8string& cleaned, bool quiet = false)
      : rest_(line),
        separator_(separator),
        plain_(plain),
        quiet_(quiet),
        line_length_(static_cast<long long>(line.size())),
        fields_(fields),
        storage_(storage),
        cleaned_(cleaned)
  {
    fields_.clear();
    for (std::u8string_view field; eat_field(field);) fields_.push_back(clean(field));
    if (failed_) fields_.clear();
  }

private:
  std::u8string& storage(std::size_t index)
  {
    while (storage_.size() <= index) storage_.emplace_back();
    return storage_[index];
  }

  // A plain line's fields can hold nothing that cleaning removes but blanks
  // at their ends, and no more code points than bytes.
  std::u8string_view clean(std::u8string_view field)
  {
    if (plain_ && field.size() <= static_cast<std::size_t>(field_limit)) {
      auto const first = field.find_first_not_of(u8' ');
      if (first == field.npos) return {};
      return field.substr(first, field.find_last_not_of(u8' ') + 1 - first);
    }
    auto const cleaned = sanitize::general(field, field_limit, cleaned_);
    if (cleaned.data() < cleaned_.data() || cleaned.data() >= cleaned_.data() + cleaned_.size()) return cleaned;
    auto& kept = storage(fields_.size());
    kept.assign(cleaned);
    return kept;
  }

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

  // A view of the line, or of the field's storage when doubled quotes had to
  // be made single.
  std::u8string_view eat_quoted_field()
  {
    std::u8string* collected = nullptr;
    for (;;) {
      auto const quote = rest_.find(u8'"');
      if (quote == rest_.npos) return fail(line_length_ + 1, "uafsluttet felt ved linjeslut");
      auto const piece = rest_.substr(0, quote);
      rest_.remove_prefix(quote + 1);
      if (can_eat(u8'"')) {
        eat();
        if (collected == nullptr) {
          collected = &storage(fields_.size());
          collected->clear();
        }
        collected->append(piece);
        *collected += u8'"';
        continue;
      }
      if (!empty() && !can_eat(separator_)) return fail(pos() + 1, "forventede separator eller linieslut");
      eat();
      if (collected == nullptr) return piece;
      collected->append(piece);
      return *collected;
    }
  }

  // Ends the line: the fields found go at the end when quiet.
  std::u8string_view fail(long long position, std::string_view what)
  {
    if (!quiet_) throw std::runtime_error(composer() << "position " << position << ": " << what);
    failed_ = true;
    rest_ = {};
    return {};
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
  bool plain_;
  bool quiet_;
  bool failed_ = false;
  long long line_length_;
  std::vector<std::u8string_view>& fields_;
  std::deque<std::u8string>& storage_;
  std::u8string& cleaned_;
};

}  // namespace

char* write_field(char* out, std::u8string_view field, traits dialect)
{
  if (field.empty()) return out;
  bool const quote = dialect.quote();
  if (quote) *out++ = '"';
  // Runs of bytes that stand as they are go in at once.
  while (!field.empty()) {
    auto const run = as_is_prefix(field);
    std::memcpy(out, field.data(), run);
    out += run;
    if (run == field.size()) break;
    char8_t const c = field[run];
    field.remove_prefix(run + 1);
    if (c == u8'"') {
      *out++ = '"';
      if (quote) *out++ = '"';
    } else if (c == u8'\t') {
      *out++ = ' ';
    }
  }
  if (quote) *out++ = '"';
  return out;
}

std::size_t written_field_size(std::string_view raw, std::u8string_view field, traits dialect)
{
  constexpr auto no = std::string_view::npos;
  if (field.empty()) return 0;
  bool const quote = dialect.quote();
  std::size_t at = 0;
  if (quote && !raw.starts_with('"')) return no;
  at += quote ? 1 : 0;
  while (!field.empty()) {
    auto const run = as_is_prefix(field);
    if (raw.size() - at < run || std::memcmp(raw.data() + at, field.data(), run) != 0) return no;
    at += run;
    if (run == field.size()) break;
    char8_t const c = field[run];
    field.remove_prefix(run + 1);
    std::string_view const put = c == u8'"' ? (quote ? "\"\"" : "\"") : c == u8'\t' ? " " : "";
    if (!raw.substr(at).starts_with(put)) return no;
    at += put.size();
  }
  if (quote && raw.substr(at, 1) != "\"") return no;
  return at + (quote ? 1 : 0);
}

std::size_t written_quoted_field_size(std::string_view bytes)
{
  constexpr auto no = std::string_view::npos;
  // The closing quote comes at the latest after a field of the longest kind.
  auto const size = std::min(bytes.size(), static_cast<std::size_t>(field_limit) + 1);
  auto const* const at = reinterpret_cast<unsigned char const*>(bytes.data());
  std::size_t i = 0;
  // Eight bytes at a time while all are printable ASCII other than the
  // quote, then one by one.
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, at + i, sizeof word);
    if ((word & 0x8080808080808080u) || has_byte_below(word, 0x20) || has_byte(word, 0x7f) || has_byte(word, '"'))
      break;
  }
  for (;;) {
    if (i == size) return no;
    auto const c = at[i];
    if (c >= 0x20 && c < 0x7f) {
      if (c == '"') break;
      ++i;
      continue;
    }
    if (c < 0x80) return no;
    // Two bytes, as the letters of Danish words beyond ASCII are, are told
    // here; longer sequences by the strict reading.
    if (c >= 0xc2 && c <= 0xdf && i + 1 < size && (at[i + 1] & 0xc0) == 0x80) {
      i += 2;
      continue;
    }
    auto const length =
        utf_convert::strict_sequence_length(std::u8string_view(reinterpret_cast<char8_t const*>(at + i), size - i));
    if (length == 0) return no;
    i += length;
  }
  if (i == 0 || at[0] == ' ' || at[i - 1] == ' ') return no;
  return i;
}

void append_field(std::string& out, std::u8string_view field, traits dialect)
{
  auto const size = out.size();
  out.resize(size + field_room(field));
  out.resize(static_cast<std::size_t>(write_field(out.data() + size, field, dialect) - out.data()));
}

Reader::Reader(std::istream& in, bool has_header, traits dialect)
    : in_(in),
      memory_(dynamic_cast<Memory_streambuf*>(in.rdbuf())),
      traits_(dialect),
      first_line_pending_(!has_header)
{
  if (in_.fail()) throw std::runtime_error("fejl ved åbning af filen");
  read_line();

  if (raw_.starts_with("\xff\xfe") || raw_.starts_with("\xfe\xff"))
    throw std::runtime_error(
        "Filen er i UTF-16 format (det, Microsoft kalder \"Unicode\"). Dette understøttes ikke - brug venligst UTF-8");
  auto first = to_u8string_view(raw_);
  if (first.starts_with(u8"\ufeff")) first.remove_prefix(3);
  first_line_ = checked_line(first, 1);
  first_line_plain_ = plain_;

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

bool Reader::read_line()
{
  if (memory_ != nullptr) {
    auto rest = memory_->unread();
    auto end = rest.find('\n');
    // A line that runs past the bytes held is made whole first.
    while (end == rest.npos) {
      auto const searched = rest.size();
      if (!memory_->extend()) break;
      rest = memory_->unread();
      end = rest.find('\n', searched);
    }
    if (rest.empty()) {
      // As a line read from a stream ends.
      raw_ = {};
      in_.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    }
    line_ended_ = end != rest.npos;
    raw_ = rest.substr(0, end);
    memory_->consume(line_ended_ ? end + 1 : rest.size());
    return true;
  }
  std::getline(in_, line_buffer_);
  if (in_.bad()) throw std::runtime_error("fejl under læsning");
  raw_ = line_buffer_;
  line_ended_ = !in_.eof();
  return !in_.fail();
}

std::u8string_view Reader::checked_line(std::u8string_view raw, int line_number)
{
  // Most lines are well-formed, short enough and without a control byte:
  // they are taken as they stand, and their fields need only trimming.
  auto const found = scan(raw);
  if (found.strict_utf8 && raw.size() <= static_cast<std::size_t>(line_limit) && !raw.starts_with(u8"\ufeff")) {
    auto const line = raw.substr(0, raw.find_last_not_of(u8'\r') + 1);
    if (found.has_control) check_for_embedded_control_chars(line, line_number);
    plain_ = !found.has_control;
    return line;
  }
  if (!utf_convert::is_valid_utf8(raw)) throw std::runtime_error("Filen er ikke i utf8-format!");
  auto line = sanitize::copy_valid_utf8(as_string_view(raw), line_limit, line_storage_);
  // CR and LF are whole characters in valid UTF-8, so bytes will do here.
  line = line.substr(0, line.find_last_not_of(u8"\r\n") + 1);
  check_for_embedded_control_chars(line, line_number);
  plain_ = false;
  return line;
}

void Reader::try_traits(traits candidate)
{
  auto const remembered = traits_;
  traits_ = candidate;
  split(first_line_, first_line_plain_, 1, true, row_);
  if (!remembered.is_auto() && row_.size() <= header_.size()) {
    traits_ = remembered;
    return;
  }
  header_ = row_.to_strings();
}

std::size_t Reader::lines_left() const
{
  if (memory_ == nullptr) return 0;
  auto const rest = memory_->unread();
  std::size_t lines = 0;
  for (std::size_t at = rest.find('\n'); at != rest.npos; at = rest.find('\n', at + 1)) ++lines;
  lines += rest.empty() || rest.back() == '\n' ? 0 : 1;
  // Lines not read yet are taken to be as long as those held.
  auto const to_come = memory_->bytes_to_come();
  if (to_come == 0 || rest.empty()) return lines;
  return lines + static_cast<std::size_t>(static_cast<double>(lines) * static_cast<double>(to_come) /
                                          static_cast<double>(rest.size())) + 1;
}

std::size_t Reader::bytes_left() const
{
  return memory_ != nullptr ? memory_->unread().size() + memory_->bytes_to_come() : 0;
}

Row const* Reader::next()
{
  if (first_line_pending_) {
    first_line_pending_ = false;
    // Split again, loudly: the quiet split of the separator detection must not
    // hide a broken first row of data.
    split(first_line_, first_line_plain_, 1, false, row_);
    return *this ? &row_ : nullptr;
  }
  if (!next_line()) return nullptr;
  return &split_line();
}

std::optional<std::string_view> Reader::next_line()
{
  oops::precondition(!first_line_pending_, "next_line", "the first line read");
  try {
    if (!read_line()) {
      row_.fields_.clear();
      return std::nullopt;
    }
  } catch (...) {
    row_.fields_.clear();
    throw;
  }
  ++line_number_;
  return raw_;
}

std::string_view Reader::held() const
{
  if (memory_ == nullptr || first_line_pending_) return {};
  return memory_->unread();
}

void Reader::take(std::size_t bytes, int lines)
{
  memory_->consume(bytes);
  line_number_ += lines;
}

bool Reader::hold_more() { return memory_ != nullptr && memory_->extend(); }

Row const& Reader::split_line()
{
  try {
    // checked_line() sets plain_, so it runs before plain_ is read.
    auto const line = checked_line(to_u8string_view(raw_), line_number_);
    split(line, plain_, line_number_, false, row_);
  } catch (...) {
    row_.fields_.clear();
    throw;
  }
  return row_;
}

Reader& Reader::get(std::vector<std::u8string>& row)
{
  try {
    next();
  } catch (...) {
    row.clear();
    throw;
  }
  row.resize(row_.size());
  for (std::size_t i = 0; i < row_.size(); ++i) row[i].assign(row_[i]);
  return *this;
}

void Reader::split(std::u8string_view line, bool plain, int line_number, bool quiet, Row& row)
{
  try {
    Line_splitter(line, traits_.separator(), plain, row.fields_, row.storage_, cleaned_, quiet);
  } catch (std::exception const& e) {
    row.fields_.clear();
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
  append_row(line_, row, traits_);
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  return *this;
}

void append_row(std::string& out, std::vector<std::u8string> const& row, traits dialect)
{
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += static_cast<char>(dialect.separator());
    append_field(out, row[i], dialect);
  }
  out += '\n';
}

Written_check::Written_check(Reader const& reader, std::vector<std::u8string> const& heading, traits dialect)
    : reader_(reader), dialect_(dialect), previous_line_(reader.line())
{
  append_row(expected_, heading, dialect_);
  holds_ = is_last_line();
}

bool Written_check::is_last_line() const
{
  auto const raw = reader_.raw_line();
  return reader_.line_ended() && expected_.size() == raw.size() + 1 && expected_.compare(0, raw.size(), raw) == 0;
}

void Written_check::compare(int line, std::vector<std::u8string> const& fields)
{
  expected_.clear();
  append_row(expected_, fields, dialect_);
  // A blank line between rows is a line the writer never writes.
  holds_ = line == previous_line_ + 1 && is_last_line();
  previous_line_ = line;
}

bool Written_check::holds() const { return holds_ && reader_.line() == previous_line_; }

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

bool is_all_blanks(Row const& row)
{
  for (auto const field : row)
    if (!field.empty()) return false;
  return true;
}

}  // namespace quorix::csv
