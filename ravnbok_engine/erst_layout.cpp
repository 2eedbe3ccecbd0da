/*
 * Loads the chart row by row into a map ordered by account number and picks out three special
 * lines by their names. Two of them, AKTIVER and PASSIVER, then serve as borders that split the
 * other untagged lines into operating, asset and liability accounts purely by number. The mapping
 * checks look a line up in the map and test it against those borders, so a chart has to be loaded
 * first: in an empty one every mapped account is refused as not found.
 */
#include "ravnbok_engine/erst_layout.hpp"

#include <stdexcept>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "ravnbok_engine/internal/plain_input_file.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_decoders.hpp"

namespace quorix {

namespace {

constexpr std::u8string_view assets_label = u8"AKTIVER";
constexpr std::u8string_view liabilities_label = u8"PASSIVER";
constexpr std::u8string_view rounding_errors_label = u8"Øreafrunding/kassedifferencer";

// Each special line is named once in the chart.
void take_special(ERST_account_description const& line, std::u8string_view label, ERST_number& number)
{
  if (line.get_account_name() != label) return;
  // A valid number means that an earlier row took this label; the message gives that row's number.
  if (number.is_valid())
    throw std::runtime_error(composer() << "'" << std::u8string(label) << "' er allerede defineret - konto " << number);
  number = line.get_account_number();
}

void must_be_found(ERST_number number, std::u8string_view label)
{
  if (!number.is_valid())
    throw std::runtime_error(composer() << "Problem i ERST kontoplan: '" << std::u8string(label) << "' ikke fundet");
}

}  // namespace

ERST_layout ERST_layout::el;

ERST_account_description::ERST_account_description(std::vector<std::u8string> const& fields)
    : account_number(decode_erst_account_number(csv::get_field(fields, 0))),
      account_tag(csv::get_field(fields, 1)),
      account_name(csv::get_field(fields, 2))
{
}

std::u8string ERST_account_description::get_friendly_display_string() const
{
  if (!is_valid()) return {};
  composer text;
  text << account_number << ", ";
  if (!account_tag.empty()) text << account_tag << ", ";
  text << account_name;
  return text;
}

ERST_layout::ERST_layout(std::istream& in)
{
  csv::Reader reader(in, false, csv::auto_traits());
  int line = 0;
  // Starts as the default, invalid number, which the first row's number must exceed.
  ERST_number previous;
  std::vector<std::u8string> row;
  while (reader.get(row)) {
    ++line;
    if (csv::is_all_blanks(row)) continue;
    try {
      ERST_account_description const description(row);
      auto const number = description.get_account_number();
      // An invalid number stored for a special line would look as if its label had never been met.
      if (!number.is_valid()) throw std::runtime_error("Ugyldigt kontonummer");
      // Strictly ascending: after 1010, both 1010 and 1005 are refused, so the emplace below never
      // meets an existing key.
      if (number <= previous) throw std::runtime_error("kontonummer er ude af sekvens");
      take_special(description, assets_label, assets_account);
      take_special(description, liabilities_label, liabilities_account);
      take_special(description, rounding_errors_label, rounding_errors_account);
      account_descriptions.emplace(number, description);
      previous = number;
    } catch (std::exception const& e) {
      throw std::runtime_error(composer()
                               << "Fejl ved behandling af linie " << line << " af ERST kontoplan: " << e.what());
    }
  }
  // The loop also ends when reading fails. Tested before the labels, so that a chart cut short is
  // not reported as lacking one.
  if (reader.bad()) throw std::runtime_error("Fejl ved læsning af ERST kontoplan");
  must_be_found(assets_account, assets_label);
  must_be_found(liabilities_account, liabilities_label);
  must_be_found(rounding_errors_account, rounding_errors_label);
}

ERST_layout::ERST_layout(std::filesystem::path const& file)
    : ERST_layout(internal::read_plain_file<ERST_layout>(file, "Fejl ved læsning af fil med ERST kontoplan, "))
{
}

// The new chart is built in full before the assignment, so an exception leaves the old one
// untouched. References to lines of the old chart do not outlast a successful call.
void ERST_layout::read(std::filesystem::path const& file) { el = ERST_layout(file); }

ERST_account_description ERST_layout::get_account_description(ERST_number number) const
{
  auto const line = account_descriptions.find(number);
  return line == account_descriptions.end() ? ERST_account_description() : line->second;
}

bool ERST_layout::is_operating_account(ERST_account_description const& line) const
{
  // The borders belong to no class. With AKTIVER at 5001 and PASSIVER at 6001, 1010 is operating,
  // 5500 an asset and 6100 a liability.
  return line.is_normal_account() && line.get_account_number() < assets_account;
}

bool ERST_layout::is_asset_account(ERST_account_description const& line) const
{
  return line.is_normal_account() && assets_account < line.get_account_number() &&
         line.get_account_number() < liabilities_account;
}

bool ERST_layout::is_liability_account(ERST_account_description const& line) const
{
  return line.is_normal_account() && liabilities_account < line.get_account_number();
}

void ERST_layout::check_ERST_mapping(Account_number account_number, Account_type type,
                                     ERST_number erst_account_number) const
{
  if (!erst_account_number.is_valid()) return;
  // Always throws; the code after each call relies on that, as with the iterator dereferenced
  // below.
  auto const refuse = [&](auto const&... ending) {
    composer message;
    message << "Konto " << account_number << " henviser til ERST-konto " << erst_account_number;
    (message << ... << ending);
    throw std::runtime_error(message);
  };

  auto const line = account_descriptions.find(erst_account_number);
  if (line == account_descriptions.end()) refuse(", der ikke findes i ERST_kontoplanen");
  auto const& erst_account = line->second;
  // Tested before the classes, which a tagged line would also fail, but with a less exact message.
  if (!erst_account.get_account_tag().empty()) refuse(", der er markeret som '", erst_account.get_account_tag(), "'");
  // The qualifier is needed: the member of the same name, which takes a chart line, hides the
  // function that takes a type.
  if (quorix::is_operating_account(type) && !is_operating_account(erst_account)) refuse(", der ikke er en driftkonto.");
  if (quorix::is_asset_account(type) && !is_asset_account(erst_account)) refuse(", der ikke er en aktivkonto.");
  if (quorix::is_liability_account(type) && !is_liability_account(erst_account))
    refuse(", der ikke er en passivkonto.");
}

void ERST_layout::check_ERST_mapping(Account_description const& account) const
{
  check_ERST_mapping(account.get_account_number(), account.get_account_type(), account.erst_account_number_mapping());
}

void ERST_layout::check_ERST_mappings(Layout const& layout) const
{
  // The first account refused ends the loop with its exception.
  for (auto const& [number, account] : layout.cget_account_descriptions()) check_ERST_mapping(account);
}

}  // namespace quorix
