// Any bytes as a CSV file, with and without a heading row. Nothing may crash,
// the only errors are the reader's own, and the rows read, written and read
// again are the rows read first, but for empty fields at the ends of rows,
// which the writer leaves out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorix/csv.hpp"
#include "quorix/utf_convert.hpp"
#include "quorix/u8string.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

namespace {

using Row = std::vector<std::u8string>;

constexpr int line_limit = 16384;

Row without_trailing_empty_fields(Row row)
{
  while (!row.empty() && row.back().empty()) row.pop_back();
  return row;
}

struct Table {
  Row header;
  std::vector<Row> rows;
  bool operator==(Table const&) const = default;
};

Table read(std::istream& in, bool has_header)
{
  csv::Reader reader(in, has_header, csv::auto_traits());
  Table table;
  if (has_header) table.header = without_trailing_empty_fields(reader.header());
  for (Row row; reader.get(row);) table.rows.push_back(without_trailing_empty_fields(row));
  return table;
}

// Lines beyond the reader's limit are no file the program writes for itself.
bool fits(std::string const& written)
{
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);)
    if (utf_convert::ucs_length(to_u8string_view(line)) > line_limit) return false;
  return true;
}

void round_trip(std::string_view bytes, bool has_header)
{
  Table first;
  try {
    auto in = fuzz::stream(bytes);
    first = read(in, has_header);
  } catch (std::runtime_error const&) {
    return;
  }
  std::ostringstream out;
  {
    csv::Writer writer(out, {}, csv::danish_traits());
    if (has_header) writer.put(first.header);
    for (auto const& row : first.rows) writer.put(row);
  }
  if (!fits(out.str())) return;
  std::istringstream in(out.str());
  fuzz::expect_same(first, read(in, has_header), has_header ? "rows with a heading" : "rows without a heading");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  auto const bytes = fuzz::bytes(data, size);
  round_trip(bytes, true);
  round_trip(bytes, false);
  return 0;
}
