// The reading of one row of the journal's file "posteringer.csv": a row as
// the journal writes it straight from its bytes, in the journal's packed
// form, any other from its CSV fields, and a bad one refused. Storing the
// entries and checking that their runs balance are the journal's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorix/large_allocator.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/journal_entry.hpp"

namespace quorix {

class Layout;

namespace csv {
class Row;
}

}  // namespace quorix

namespace quorix::internal {

// A row of a line as written, in the journal's packed numbers. A stamp or
// text told the same is that of the entry read before it.
struct Written_row {
  std::uint32_t sequence_number = 0;
  std::string_view stamp;
  bool same_stamp = false;
  std::uint32_t transaction_number = 0;
  std::uint32_t date = 0;
  std::string_view text;
  bool same_text = false;
  std::uint32_t account = 0;
  bool has_amount = false;
  std::int64_t amount = 0;
};

// One row of the file, read field by field in the order that decides which
// error a bad row reports.
class Journal_row_reader {
public:
  Journal_row_reader(Layout const& layout, Simple_date first_day, Simple_date last_day, int version);

  // A row that is exactly as written and that the general reading would
  // take as it is, from its first byte: where its last field ends, or null
  // for any other row.
  char const* read_written(char const* at, char const* end, Sequence_number last_sequence_number, Written_row& row);

  // Makes the row the one that the next row's stamp and text are compared
  // with. Called only once the journal has taken the row: a row that runs
  // past the bytes held is read a second time, from its first byte, once
  // more bytes are held, and that reading must compare it with the row
  // before it, not with its own first, cut reading.
  void taken(Written_row const& row)
  {
    if (!row.same_stamp) stamp_before.assign(row.stamp);
    if (!row.same_text) text_before.assign(row.text);
  }

  // After a row read the general way: what the entry before holds is not
  // known here.
  void forget_texts_before()
  {
    stamp_before.clear();
    text_before.clear();
  }

  // Any row, from its fields: its entry, or a refusal that says what is
  // wrong with it.
  Journal_entry read(csv::Row const& row, Sequence_number last_sequence_number);

private:
  // The chart's answer for each account, asked once per account while reading.
  class Proper_accounts {
  public:
    explicit Proper_accounts(Layout const& layout);
    bool contains(Account_number number);

  private:
    static constexpr std::int8_t unknown = 0;
    static constexpr std::int8_t proper = 1;
    static constexpr std::int8_t other = 2;
    Layout const& layout_;
    // A place for every account number; a book uses few of them.
    Zeroed_table<std::int8_t> known_;
  };

  // read_written within bytes that end before a row's reach, or beyond it.
  template <bool bounded>
  char const* read_within(char const* at, char const* end, Sequence_number last_sequence_number, Written_row& row);
  // A date as the writer writes it.
  template <bool bounded>
  bool read_date(char const*& at, char const* end, std::uint32_t& date);

  Proper_accounts proper_accounts;
  Simple_date first_day;
  Simple_date last_day;
  int version;
  std::uint32_t first_date;
  std::uint32_t last_date;
  // The date of the row before, which most rows repeat.
  std::array<char, 10> date_before_text{};
  std::uint32_t date_before = 0;
  // The stamp and text of the entry read before, when it was read as
  // written; most rows repeat them.
  std::string stamp_before;
  std::string text_before;
};

}  // namespace quorix::internal
