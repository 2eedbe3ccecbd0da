/*
 * Turns daybook lines into CSV rows and back, through two templates that serve typed and posted
 * lines alike. Writing uses the line type's heading() and to_fields(), reading its from_fields().
 * A posted line is the typed line's eight columns followed by one stamp column, so its functions
 * build on those of the typed line. Columns are matched by position: heading(), to_fields() and
 * from_fields() must keep the same order.
 */
#include "ravnbok_engine/daybook_entry.hpp"

#include <optional>
#include <ostream>
#include <stdexcept>

#include "quorix/csv.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"

namespace quorix {
namespace {

// Also the index of the stamp in a posted line, right after fields 0 to 7. A new column in
// Daybook_entry must raise it, or the stamp is read from the wrong field.
constexpr std::size_t daybook_columns = 8;

template <typename Line>
void write_lines(std::ostream& out, std::vector<Line> const& lines, std::size_t from = 0)
{
  // The heading belongs at the start of a file only. With five lines and from = 3, the last two go
  // out without a heading, to follow the rows already there. from must not exceed lines.size().
  if (from == 0) csv::Writer(out, Line::heading(), csv::danish_traits());
  csv::append_rows(out, lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                   [](Line const& line) { return line.to_fields(); }, csv::danish_traits());
}

template <typename Line>
std::vector<Line> read_lines(std::istream& in, bool* as_written = nullptr)
{
  csv::Reader reader(in, true, csv::auto_traits());
  std::vector<Line> lines;
  lines.reserve(reader.lines_left());
  std::optional<csv::Written_check> written;
  // Made only when the caller asks, since it turns every line read back into fields to compare
  // them with the row. A text that to_fields() changes by cleaning shows up there.
  if (as_written) written.emplace(reader, Line::heading(), csv::danish_traits());
  csv::for_each_row(reader, "Læsefejl", [&](csv::Row const& row, int line) {
    lines.push_back(Line::from_fields(row.to_strings()));
    if (written) written->row(line, [&] { return lines.back().to_fields(); });
  });
  if (as_written) *as_written = written->holds();
  return lines;
}

}  // namespace

// Texts are tested as typed, so a single space counts as content. A line with only voucher "7" is
// neither empty() nor is_significant().
bool Daybook_entry::empty() const { return voucher.empty() && date.empty() && !is_significant(); }

bool Daybook_entry::is_significant() const
{
  return !text.empty() || !account.empty() || !vat_code.empty() || !debit.empty() || !credit.empty() ||
         !contra_account.empty();
}

std::vector<std::u8string> Daybook_entry::heading()
{
  return {u8"bilag", u8"dato", u8"tekst", u8"konto", u8"moms", u8"til (debet)", u8"fra (kredit)", u8"modkonto"};
}

std::vector<std::u8string> Daybook_entry::to_fields() const
{
  return {internal::stored_text(voucher), internal::stored_text(date),           internal::stored_text(text),
          internal::stored_text(account), internal::stored_text(vat_code),       internal::stored_text(debit),
          internal::stored_text(credit),  internal::stored_text(contra_account)};
}

Daybook_entry Daybook_entry::from_fields(std::vector<std::u8string> const& fields)
{
  auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::u8string(); };
  return {field(0), field(1), field(2), field(3), field(4), field(5), field(6), field(7)};
}

std::ostream& operator<<(std::ostream& out, Daybook_entry const& entry)
{
  return out << entry.voucher << ", " << entry.date << ", " << entry.text << ", " << entry.account << ", "
             << entry.vat_code << ", " << entry.debit << ", " << entry.credit << ", " << entry.contra_account;
}

// Passing the line through to_fields() and back cleans its texts, so it compares equal to the same
// line read from the file later.
Journaled_daybook_entry::Journaled_daybook_entry(Daybook_entry const& line, std::u8string const& stamp)
    : entry(Daybook_entry::from_fields(line.to_fields())), posted(internal::stored_text(stamp))
{
}

std::vector<std::u8string> Journaled_daybook_entry::heading()
{
  auto names = Daybook_entry::heading();
  names.push_back(u8"bogført");
  return names;
}

std::vector<std::u8string> Journaled_daybook_entry::to_fields() const
{
  auto fields = entry.to_fields();
  fields.push_back(internal::stored_text(posted));
  return fields;
}

Journaled_daybook_entry Journaled_daybook_entry::from_fields(std::vector<std::u8string> const& fields)
{
  Journaled_daybook_entry line;
  line.entry = Daybook_entry::from_fields(fields);
  if (fields.size() > daybook_columns) line.posted = fields[daybook_columns];
  return line;
}

std::ostream& operator<<(std::ostream& out, std::vector<Daybook_entry> const& daybook)
{
  write_lines(out, daybook);
  return out;
}

std::vector<Daybook_entry> read_daybook(std::istream& in, int /*version*/) { return read_lines<Daybook_entry>(in); }

std::vector<Daybook_entry> read_daybook(std::filesystem::path const& path, int version)
{
  Regular_file_stream in(path);
  return read_daybook(in, version);
}

std::ostream& operator<<(std::ostream& out, std::vector<Journaled_daybook_entry> const& posted)
{
  write_lines(out, posted);
  return out;
}

std::istream& operator>>(std::istream& in, std::vector<Journaled_daybook_entry>& posted)
{
  // Assigned only once the whole file is read: if reading throws, posted keeps its earlier lines.
  posted = read_lines<Journaled_daybook_entry>(in);
  return in;
}

std::vector<Journaled_daybook_entry> read_journaled_daybook_entries(std::istream& in, bool* as_written)
{
  return read_lines<Journaled_daybook_entry>(in, as_written);
}

void write_journaled_daybook_entries(std::ostream& out, std::vector<Journaled_daybook_entry> const& posted,
                                     std::size_t from)
{
  write_lines(out, posted, from);
}

}  // namespace quorix
