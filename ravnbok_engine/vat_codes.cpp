/*
 * Reads dated VAT rules from CSV, finds the rule that holds for a code on a date, and writes the
 * table back as CSV. The rows go into a local table that is handed over only after the last one is
 * read, so a refused row leaves no half-filled object. Codes are upper-cased both on reading and
 * on lookup, which is what makes the two meet. The rules under a key are kept in date order, and
 * the lookup depends on that.
 */
#include "ravnbok_engine/vat_codes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <locale.h>
#include <stdlib.h>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/danish_locale.hpp"
#include "quorix/logging.hpp"
#include "quorix/normalize.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_engine/internal/plain_input_file.hpp"

namespace quorix {

namespace {

constexpr std::u8string_view no_vat_code = u8"-";

// Numbers are read and written in the classic locale whatever the user's
// settings. Read through a C locale of their own, never by switching the
// process-wide one: that would change the locale under every other thread,
// the GUI thread's input method and fonts included.
locale_t c_numeric_locale()
{
  // Made once, on the first call, and kept for the rest of the process; C++ guards the
  // initialisation when several threads arrive together.
  static locale_t const c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return c;
}

float read_c_float(std::string const& text, char const* what)
{
  char* end = nullptr;
  // strtof_l sets errno on a range error but does not clear it on success, so a value left from an
  // earlier call would look like a failure.
  errno = 0;
  float const number = strtof_l(text.c_str(), &end, c_numeric_locale());
  if (end == text.c_str()) throw std::invalid_argument(what);
  if (errno == ERANGE) throw std::out_of_range(what);
  return number;
}

float read_number(std::u8string text)
{
  // Both "12,5" and "12.5" give 12.5, since the classic locale knows only the point.
  std::replace(text.begin(), text.end(), u8',', u8'.');
  return read_c_float(u8string_to_string(text), "stof");
}

std::string number_text(float number, int precision)
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(precision) << number;
  return out.str();
}

bool reads_back_as(std::string const& text, float number)
{
  return strtof_l(text.c_str(), nullptr, c_numeric_locale()) == number;
}

// Six significant digits, as a stream writes them, unless these read back as
// another number: then as many as it takes, so that a saved table reads back
// the same.
std::string stored_number_text(float number)
{
  auto text = number_text(number, 6);
  // 25 stays "25", but 1234567 becomes "1.23457e+06" at six digits, reads back as 1234570 and is
  // written again with seven. max_digits10 is enough for every finite float, so the loop needs no
  // failure case.
  for (int precision = 7; precision <= std::numeric_limits<float>::max_digits10 && !reads_back_as(text, number);
       ++precision)
    text = number_text(number, precision);
  return text;
}

// Used for the readable text of a rule, not for the stored table: 0.25 becomes "0,250000".
std::string factor_text(float factor)
{
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(6) << factor;
  auto text = out.str();
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

Vat_codes::Table read_table(std::istream& in)
{
  Vat_codes::Table table;
  csv::Reader reader(in, true, csv::auto_traits());
  long inserted = 0;
  csv::for_each_row(reader, "Læsefejl", [&](csv::Row const& row_read, int) {
    // A short row is passed over, not refused; the checks below throw instead.
    if (row_read.size() < 4) {
      logging::Log_debug() << "momskodelæsning: skip record";
      return;
    }
    auto const row = row_read.to_strings();
    Vat_spec rule;
    rule.code = normalize::trimmed_uppercase(row[0]);
    rule.vat_account = row[1];
    rule.percentage = read_number(row[3]);
    if (rule.code == no_vat_code)
      throw std::runtime_error("momskode '-' er reserveret til specielle formål og kan ikke benyttes");
    // Comparing with the first rule is enough: this check has already held the earlier rules of
    // the code to one account.
    if (auto const known = table.find(rule.code);
        known != table.end() && known->second.begin()->vat_account != rule.vat_account)
      throw std::runtime_error("Momskonto er forskellig fra tidligere definitioner for denne momskode");
    // Counted with ucs_length and not size(), because a letter such as "Æ" takes two bytes in
    // UTF-8.
    if (utf_convert::ucs_length(rule.code) > Vat_spec::max_vat_code_length())
      throw std::runtime_error(composer() << "Momskode \"" << rule.code << "\" er for lang; max "
                                          << Vat_spec::max_vat_code_length() << " tegn");
    // The writer leaves out an empty comment, so a rule without one comes
    // back as five fields: its factor is still there and must survive.
    if (row.size() >= 5) rule.deduction_factor = read_number(row[4]);
    if (row.size() >= 6) rule.comment = row[5];
    rule.valid_from = Simple_date(row[2]);

    // Copied before the move below empties the rule, as the key is still needed. Of two rows with
    // the same code and date the set keeps the first.
    auto const code = rule.code;
    table[code].insert(std::move(rule));
    ++inserted;
  });

  if (logging::log_level(logging::severity_level::debug)) {
    logging::Log_debug() << "antal momskoder indlæst: " << inserted << ", specs_per_code.size() : " << table.size();
    for (auto const& [code, specs] : table) {
      logging::Log_debug() << "Vat code " << code << ", specs size " << specs.size();
      for (auto const& rule : specs) logging::Log_debug() << to_u8string(rule);
    }
    logging::Log_debug() << "vat read";
  }
  return table;
}

}  // namespace

bool Vat_spec::operator<(Vat_spec const& other) const
{
  if (quorix::operator<(code, other.code)) return true;
  if (quorix::operator<(other.code, code)) return false;
  // Texts the collation cannot tell apart stay two codes.
  if (code != other.code) return std::less<>()(code, other.code);
  // Within one key of the table the codes are equal, so this line alone orders the set.
  return valid_from < other.valid_from;
}

std::string to_string(Vat_spec const& rule)
{
  composer text;
  text << rule.code;
  if (rule.comment.empty())
    text << ": ";
  else
    text << "(" << rule.comment << "): ";
  text << number_text(rule.percentage, 6) << "%";
  if (rule.deduction_factor != 1) text << ", fradragsfaktor " << factor_text(rule.deduction_factor);
  text << ", gyldig fra " << rule.valid_from.iso() << ", momskonto \"" << rule.vat_account << '"';
  return text;
}

std::u8string to_u8string(Vat_spec const& rule) { return string_to_u8string(to_string(rule)); }

Vat_codes::Vat_codes(std::istream& in) : specs_per_code(read_table(in)) {}

Vat_codes::Vat_codes(std::filesystem::path const& file)
    : Vat_codes(internal::read_plain_file<Vat_codes>(file, "Fejl ved læsning af fil med momskoder, "))
{
}

std::ostream& operator<<(std::ostream& out, Vat_codes const& codes)
{
  // The column order must match the positions read_table takes its fields from.
  csv::Writer writer(out,
                     {u8"momskode", u8"momskonto", u8"gyldig fra", u8"procentsats", u8"fradragsfaktor", u8"kommentar"},
                     csv::danish_traits());
  // Tested before the loop as well, so that a failure is reported even when the table is empty.
  if (!writer) throw std::runtime_error("Skrivefejl");
  for (auto const& [code, specs] : codes.specs_per_code) {
    for (auto const& rule : specs) {
      writer.put({rule.code, rule.vat_account, rule.valid_from.iso_u8string(),
                  string_to_u8string(stored_number_text(rule.percentage)),
                  string_to_u8string(stored_number_text(rule.deduction_factor)), rule.comment});
      if (!writer) throw std::runtime_error("Skrivefejl");
    }
  }
  return out;
}

Vat_spec Vat_codes::get_vat_spec(std::u8string const& code, Simple_date date) const
{
  // The rule's code is the code as the caller wrote it.
  Vat_spec result;
  result.code = code;
  // The result still has its defaults here: rate 0, factor 1 and no account.
  if (code == no_vat_code) return result;
  auto const specs = specs_per_code.find(danish_locale::to_upper(code));
  if (specs == specs_per_code.end())
    throw std::runtime_error(composer() << "Momskode \"" << code << "\" er ikke defineret");

  for (auto const& rule : specs->second) {
    // The rules come oldest first, so the last one not later than the date wins. With rules from
    // 2020 and 2024, a date in 2022 takes the first and stops at the second; a date in 2019 stops
    // at once and keeps the defaults.
    if (date < rule.valid_from) break;
    result = rule;
  }
  return result;
}

bool Vat_codes::code_exists(std::u8string const& code) const
{
  // Same upper-casing and same exception for "-" as in get_vat_spec, so a code accepted here is
  // not reported as undefined there.
  return code == no_vat_code || specs_per_code.contains(danish_locale::to_upper(code));
}

}  // namespace quorix
