// The rows of a read-only list as its model keeps them, held by value or
// referred to by index into the book: the texts of a row are made only when
// one of its cells is drawn, printed or copied. A list of a book's worth of
// rows so costs its model's rows and no text per cell, and reordering it
// reorders indexes, not texts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorix/longest_texts.hpp"

namespace quorix {

// A cell as a list hands it over: a text and whether it is to be shown as
// valid.
struct Plain_text_cell {
  std::u8string text;
  bool valid = true;

  friend bool operator==(Plain_text_cell const&, Plain_text_cell const&) = default;
};

class Table_row_source {
public:
  virtual ~Table_row_source() = default;

  virtual long size() const = 0;
  // The cells of the row, in column order. The table hands over one cell
  // per column, each empty and valid, and reuses them from row to row.
  virtual void format_row(long row, std::vector<Plain_text_cell>& cells) const = 0;
};

// A long list's texts that bound a column, longest in bytes first: the n
// longest, fewer when there are not so many. The texts hold until the list
// changes; the list is asked again whenever the column is sized again.
using Longest_texts = std::function<std::vector<std::u8string_view>(std::size_t n)>;

// Per column, what bounds the widths of its cells: a column wide enough for
// the widest of these texts is wide enough for every cell of it. A short
// list's texts are measured every one (the largest number, the names of the
// chart); a long list is measured longest first, only until no text after
// can be wider than the column can be. A column with neither keeps the
// width it was described with.
struct Column_bounds {
  std::vector<std::u8string> texts;
  std::vector<Longest_texts> longest;

  bool empty() const { return texts.empty() && longest.empty(); }
};
using Widest_texts = std::vector<Column_bounds>;

// The longest texts of one field of the owner's rows, text(row) giving a
// reference to it: the rows are referred to, not copied, and must stay as
// they are while a table shows them. Rows that follow each other with the
// same text (the lines of one posting) offer it once.
template <typename Row, typename Text>
Longest_texts longest_texts_of(std::vector<Row> const& rows, Text text)
{
  static_assert(std::is_lvalue_reference_v<std::invoke_result_t<Text const&, Row const&>>,
                "the texts must outlive the call");
  return [&rows, text = std::move(text)](std::size_t n) {
    return longest_of(n, [&rows, &text](auto const& offer) {
      std::u8string_view last;
      for (auto const& row : rows) {
        std::u8string_view const field = std::invoke(text, row);
        if (field.size() == last.size() && field == last) continue;
        offer(field);
        last = field;
      }
    });
  };
}

// The texts of the least and the most of the valid values value(row) gives
// (numbers, amounts, dates): one of them is the widest, as digits are as
// wide as each other. None when no value is valid.
template <typename Row, typename Value>
std::vector<std::u8string> extreme_texts_of(std::vector<Row> const& rows, Value value)
{
  using Type = std::decay_t<std::invoke_result_t<Value const&, Row const&>>;
  std::optional<Type> least;
  std::optional<Type> most;
  for (auto const& row : rows) {
    auto const& v = std::invoke(value, row);
    if (!v.is_valid()) continue;
    if (!least || v < *least) least = v;
    if (!most || *most < v) most = v;
  }
  if (!least) return {};
  return {least->to_u8string(), most->to_u8string()};
}

// Every distinct text of every row, column by column: the bounds of a list
// short enough to be read whole once per fill.
Widest_texts every_text(Table_row_source const& rows, std::size_t columns);

// Rows kept by value, each made into cells by format(row, cells).
template <typename Row, typename Format>
class Formatted_rows final : public Table_row_source {
public:
  Formatted_rows(std::vector<Row> rows_, Format format_) : rows(std::move(rows_)), format(std::move(format_)) {}

  long size() const override { return static_cast<long>(rows.size()); }
  void format_row(long row, std::vector<Plain_text_cell>& cells) const override
  {
    format(rows[static_cast<std::size_t>(row)], cells);
  }

private:
  std::vector<Row> rows;
  Format format;
};

template <typename Row, typename Format>
std::unique_ptr<Table_row_source> formatted_rows(std::vector<Row> rows, Format format)
{
  return std::make_unique<Formatted_rows<Row, Format>>(std::move(rows), std::move(format));
}

// Rows 0 to count - 1, each made into cells by format(row, cells): for a
// model whose own order is the list's, which so needs no index per row.
template <typename Format>
class Counted_rows final : public Table_row_source {
public:
  Counted_rows(long count_, Format format_) : count(count_), format(std::move(format_)) {}

  long size() const override { return count; }
  void format_row(long row, std::vector<Plain_text_cell>& cells) const override { format(row, cells); }

private:
  long count;
  Format format;
};

template <typename Format>
std::unique_ptr<Table_row_source> counted_rows(long count, Format format)
{
  return std::make_unique<Counted_rows<Format>>(count, std::move(format));
}

// The owner's rows, referred to and not copied: the owner keeps them while
// they are shown and shows them again after a change. A row the owner has
// taken away before that shows empty.
template <typename Row, typename Format>
class Referred_rows final : public Table_row_source {
public:
  Referred_rows(std::vector<Row> const& rows_, Format format_) : rows(rows_), format(std::move(format_)) {}

  long size() const override { return static_cast<long>(rows.size()); }
  void format_row(long row, std::vector<Plain_text_cell>& cells) const override
  {
    if (0 <= row && row < size()) format(rows[static_cast<std::size_t>(row)], cells);
  }

private:
  std::vector<Row> const& rows;
  Format format;
};

template <typename Row, typename Format>
std::unique_ptr<Table_row_source> referred_rows(std::vector<Row> const& rows, Format format)
{
  return std::make_unique<Referred_rows<Row, Format>>(rows, std::move(format));
}

}  // namespace quorix
