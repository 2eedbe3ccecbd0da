// The CSV dialect every data file of the program is stored in: UTF-8, one
// record per line, one separator byte, fields optionally in double quotes.
// No field spans lines. Readers take columns by position; the heading row is
// given no meaning here.
#pragma once

#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorix/memory_streambuf.hpp"

namespace quorix::csv {

class traits {
public:
  // A separator of 0 means: detect it on reading.
  constexpr traits(char8_t separator, bool quote) : separator_(separator), quote_(quote) {}

  constexpr char8_t separator() const { return separator_; }
  // Only the writer looks at this; the reader always understands quotes.
  constexpr bool quote() const { return quote_; }
  constexpr bool is_auto() const { return separator_ == 0; }
  constexpr traits& noquotes()
  {
    quote_ = false;
    return *this;
  }

private:
  char8_t separator_;
  bool quote_;
};

constexpr traits auto_traits() { return {0, true}; }
constexpr traits danish_traits() { return {u8';', true}; }
constexpr traits tab_traits() { return {u8'\t', true}; }
constexpr traits comma_traits() { return {u8',', true}; }

// One row's fields, each cleaned as a stored field is: views of the line
// read or of storage of the row's own, valid until the next row is read.
class Row {
public:
  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  std::u8string_view operator[](std::size_t index) const { return fields_[index]; }
  // The field at the index, or an empty text past the end of the row.
  std::u8string_view field(std::size_t index) const
  {
    return index < fields_.size() ? fields_[index] : std::u8string_view();
  }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }
  std::vector<std::u8string> to_strings() const { return {fields_.begin(), fields_.end()}; }

private:
  friend class Reader;

  std::vector<std::u8string_view> fields_;
  // Fields that had to be rewritten (doubled quotes, cleaning) live here,
  // by field index; a deque, so that adding one moves none of the others.
  std::deque<std::u8string> storage_;
};

class Reader {
public:
  // Reads and checks the first line at once; with auto_traits() its fields
  // settle the separator among ";", TAB and ",". A stream over a
  // Memory_streambuf is read straight from its bytes, as it holds them.
  Reader(std::istream& in, bool has_header, traits dialect);
  Reader(Reader const&) = delete;
  Reader& operator=(Reader const&) = delete;

  // The next row; a blank line gives an empty row. At the end of the input
  // the row is empty and the reader converts to false.
  Reader& get(std::vector<std::u8string>& row);
  // The same without a copy of each field: null at the end of the input.
  Row const* next();
  // For a reader that takes most lines straight from their bytes: the next
  // line as raw_line() gives it, or nothing at the end of the input; it
  // counts as read. split_line() then makes its row, as next() would have,
  // for a line the caller does not take.
  std::optional<std::string_view> next_line();
  Row const& split_line();
  // For a reader that takes whole lines straight from the bytes held, with
  // no look for their ends first: the bytes from the next line on, empty
  // when the input is not held in memory. take() counts the first `bytes`
  // of them, `lines` whole lines, as read; hold_more() makes more of the
  // input follow those not taken, false at its end.
  std::string_view held() const;
  void take(std::size_t bytes, int lines);
  bool hold_more();
  // The separator, settled by the first line.
  char8_t separator() const { return traits_.separator(); }

  explicit operator bool() const { return !in_.fail(); }
  bool bad() const { return in_.bad(); }

  // The fields of the first line, heading or not; empty when it did not split.
  std::vector<std::u8string> const& header() const { return header_; }
  // The lines the input holds after the one last read, when it is held in
  // memory, or, when only part of it is, reckoned from that part; 0 when
  // that is not known. Room is reserved from it.
  std::size_t lines_left() const;
  // Likewise the bytes.
  std::size_t bytes_left() const;
  // The line of the row last read, the input's first line being 1.
  int line() const { return line_number_; }
  // That line's bytes exactly as the input holds them, without the line feed
  // that ended it, and whether one did: what a reader compares with what the
  // writer would write to know the file is as written.
  std::string_view raw_line() const { return raw_; }
  bool line_ended() const { return line_ended_; }

private:
  // The next line's bytes into raw_; false at the end of the input.
  bool read_line();
  // raw_ checked and, where it was not well-formed UTF-8, repaired, without
  // its line end; plain_ tells whether its fields need only trimming.
  std::u8string_view checked_line(std::u8string_view raw, int line_number);
  // A quiet split gives an empty row on a broken line instead of throwing.
  void split(std::u8string_view line, bool plain, int line_number, bool quiet, Row& row);
  void try_traits(traits candidate);

  std::istream& in_;
  Memory_streambuf* memory_;
  traits traits_;
  bool first_line_pending_;
  int line_number_ = 1;
  std::u8string first_line_;
  bool first_line_plain_ = false;
  std::vector<std::u8string> header_;
  Row row_;
  std::string_view raw_;
  bool line_ended_ = false;
  bool plain_ = false;
  // Kept between lines so that their room is used again.
  std::string line_buffer_;
  std::u8string line_storage_;
  std::u8string cleaned_;
};

// What for_each_row makes of an error of one row: before, the row's line,
// after, and the error's own text.
struct Row_error {
  std::string_view before;
  std::string_view after = ": ";
};

// The one loop over the rows of a file: handle(row, line) for every row but
// blank lines, line being the row's line in the input. The reader's own
// errors pass unchanged; after the last row a hard error of the input is
// std::runtime_error with read_error.
template <typename Handle>
void for_each_row(Reader& reader, std::string_view read_error, Handle&& handle)
{
  while (auto const* row = reader.next())
    if (!row->empty()) handle(*row, reader.line());
  if (reader.bad()) throw std::runtime_error(std::string(read_error));
}

// The same, with whatever handle throws reported at the row's line.
template <typename Handle>
void for_each_row(Reader& reader, std::string_view read_error, Row_error where, Handle&& handle)
{
  for_each_row(reader, read_error, [&](Row const& row, int line) {
    try {
      handle(row, line);
    } catch (std::exception const& e) {
      throw std::runtime_error(std::string(where.before) + std::to_string(line) + std::string(where.after) + e.what());
    }
  });
}

class Writer {
public:
  // Writes the heading row at once unless it is empty.
  Writer(std::ostream& out, std::vector<std::u8string> const& header, traits dialect);

  Writer& put(std::vector<std::u8string> const& row);

  // The writer neither flushes nor closes; its owner checks these afterwards.
  bool operator!() const { return out_.fail(); }
  bool bad() const { return out_.bad(); }

private:
  std::ostream& out_;
  traits traits_;
  bool first_row_ = true;
  std::string line_;
};

// A field as the writer writes it: nothing when it is empty, else without
// control characters (a TAB becomes a blank) and, with quotes, between
// quotes with each quote doubled. write_field puts it at out, which has room
// for field_room(field) bytes, and returns where it ends.
void append_field(std::string& out, std::u8string_view field, traits dialect);
// A row that is not a file's first, as Writer::put writes it, line feed
// included: rows appended after those already written.
void append_row(std::string& out, std::vector<std::u8string> const& row, traits dialect);
// The rows from first to last as append_row writes them, fields(row) giving
// each one's fields, put into the stream; a stream that fails throws.
template <typename Iterator, typename Fields>
void append_rows(std::ostream& out, Iterator first, Iterator last, Fields&& fields, traits dialect)
{
  std::string row;
  for (; first != last; ++first) {
    row.clear();
    append_row(row, fields(*first), dialect);
    if (!out.write(row.data(), static_cast<std::streamsize>(row.size()))) throw std::runtime_error("Skrivefejl");
  }
}
char* write_field(char* out, std::u8string_view field, traits dialect);
constexpr std::size_t field_room(std::u8string_view field) { return 2 * field.size() + 2; }

// How many bytes at the start of raw are exactly what write_field writes
// for the field, or npos when they are not: a reader's check that a file is
// as written, without writing it again.
std::size_t written_field_size(std::string_view raw, std::u8string_view field, traits dialect);

// For a field that stands between quotes on a line, given the bytes after
// its opening quote: how many of them come before its closing quote, when
// those are read back as exactly themselves and are what the writer puts
// for them; npos when they are not, or no quote ends them within the bytes
// given. Such a field is not empty, well-formed UTF-8 without control
// bytes, DEL or quotes, has no blank at either end and is no longer than a
// field may be. A reader that finds it takes the bytes as they are, found
// and checked in one look at each.
std::size_t written_quoted_field_size(std::string_view bytes);

// Tells, while a Reader goes through its input, whether the input holds
// exactly what a Writer of the dialect writes for the rows read: every
// line, the heading's included, and nothing after the last. A store that
// knows its file so may append to it. Each row is written once more, and
// only until one differs. Holds the reader; used while it lives.
class Written_check {
public:
  // Right after the reader has read its first line, the heading, whose
  // first field is not empty.
  Written_check(Reader const& reader, std::vector<std::u8string> const& heading, traits dialect);

  // After the reader gave the row of `line`: fields() is what the writer
  // writes for it, asked only while every line so far is as written.
  template <typename Fields>
  void row(int line, Fields&& fields)
  {
    if (holds_) compare(line, std::forward<Fields>(fields)());
  }
  // A reader that finds the rows in another order than its writer's.
  void differs() { holds_ = false; }
  // Once the reader has met the end of its input.
  bool holds() const;

private:
  void compare(int line, std::vector<std::u8string> const& fields);
  bool is_last_line() const;

  Reader const& reader_;
  traits dialect_;
  std::string expected_;
  int previous_line_;
  bool holds_;
};

// The field at the index, or an empty text past either end of the row.
std::u8string get_field(std::vector<std::u8string> const& row, long index);
bool is_all_blanks(std::vector<std::u8string> const& row);
bool is_all_blanks(Row const& row);

}  // namespace quorix::csv
