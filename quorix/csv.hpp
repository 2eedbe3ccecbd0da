// The CSV dialect every data file of the program is stored in: UTF-8, one
// record per line, one separator byte, fields optionally in double quotes.
// No field spans lines. Readers take columns by position; the heading row is
// given no meaning here.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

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

class Reader {
public:
  // Reads and checks the first line at once; with auto_traits() its fields
  // settle the separator among ";", TAB and ",".
  Reader(std::istream& in, bool has_header, traits dialect);

  // The next row; a blank line gives an empty row. At the end of the input
  // the row is empty and the reader converts to false.
  Reader& get(std::vector<std::u8string>& row);

  explicit operator bool() const { return !in_.fail(); }
  bool bad() const { return in_.bad(); }

  // The fields of the first line, heading or not; empty when it did not split.
  std::vector<std::u8string> const& header() const { return header_; }

private:
  // The line last read, repaired where it was not well-formed UTF-8 and
  // without its line end; valid until the next line is read.
  std::u8string_view clean_line();
  // A quiet split gives an empty row on a broken line instead of throwing.
  void split(std::u8string_view line, int line_number, bool quiet, std::vector<std::u8string>& row) const;
  void try_traits(traits candidate);

  std::istream& in_;
  traits traits_;
  bool first_line_pending_;
  int line_number_ = 1;
  std::u8string first_line_;
  std::vector<std::u8string> header_;
  // Kept between lines so that their room is used again.
  std::string raw_;
  std::u8string line_storage_;
};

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

// The field at the index, or an empty text past either end of the row.
std::u8string get_field(std::vector<std::u8string> const& row, long index);
bool is_all_blanks(std::vector<std::u8string> const& row);

}  // namespace quorix::csv
