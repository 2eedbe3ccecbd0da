/*
 * Turns the report's records into CSV text, writes it to a path, and words the save dialogue's
 * proposed name and extension warning. The text is built whole in memory before the write starts.
 * Every value in a row passes through the same cleaning and quoting, while separators and line
 * ends are added outside it.
 */
#include "ravnbok_gui/reports/erst_csv.hpp"

#include "quorix/composer.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace {

constexpr std::string_view header = "KONTONUMMER_20230131;KONTONAVN_20230131;VAERDI_20230131\n";
constexpr std::u8string_view portal_name = u8"virk.dk";

void append_field(std::string& out, std::u8string_view field)
{
  std::string cleaned;
  cleaned.reserve(field.size());
  for (char8_t const c : field) {
    if (c == u8'\t') {
      cleaned += ' ';
    } else if (c >= 0x20 && c != 0x7F) {
      // Bytes from 0x80 up pass too, so the parts of a multi-byte UTF-8 letter stay together; line
      // breaks are dropped, so a name cannot split its row.
      cleaned += static_cast<char>(c);
    }
  }
  if (cleaned.find_first_of(";\"") == std::string::npos) {
    out += cleaned;
    return;
  }
  out += '"';
  for (char const c : cleaned) {
    // The name A"B;C comes out as "A""B;C".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string erst_csv_text(ERST_records const& records)
{
  std::string out(header);
  for (auto const& [number, record] : records) {
    append_field(out, number.to_u8string());
    out += ';';
    append_field(out, record.erst_account.get_account_name());
    out += ';';
    append_field(out, whole_kroner(record.rounded_balance));
    out += '\n';
  }
  return out;
}

void write_erst_csv(std::filesystem::path const& path, ERST_records const& records)
{
  write_whole_file(path, erst_csv_text(records));
}

std::u8string erst_csv_suggested_name(std::u8string const& book_name, std::string const& local_stamp)
{
  std::u8string const name = composer() << local_stamp << " - " << book_name << " - indberetning";
  return sanitize::for_filename(name);
}

bool has_csv_extension(std::filesystem::path const& path) { return path.extension() == ".csv"; }

std::u8string erst_csv_extension_warning(std::filesystem::path const& path)
{
  return composer() << "Du har valgt filnavnet '" << path.u8string() << "'\n"
                    << "Dette filnavn slutter ikke på '.csv', hvilket gør, at " << std::u8string(portal_name)
                    << " formentlig ikke kan\n"
                    << "genkende filen som en csv-fil.";
}

}  // namespace quorix
