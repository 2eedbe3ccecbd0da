/*
 * Chooses the warning an invoice date deserves and keeps it from being repeated for the same date.
 * invoice_date_warning() holds no state and returns the first rule that applies, so the order of
 * its tests decides which text is shown; Invoice_date_warnings then filters that result by the
 * last date warned about.
 */
#include "ravnbok_gui/invoicing/record_invoice_rules.hpp"

#include <utility>

#include "quorix/composer.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

namespace quorix {

std::optional<std::u8string> invoice_date_warning(Book const& book, Simple_date date, Simple_date today,
                                                  General_settings const& settings,
                                                  Temporary_settings const& permissions)
{
  if (!date.is_valid()) return std::nullopt;
  if ((date == book.get_date_from() || date == book.get_date_to()) && !permissions.allow_first_and_last_day)
    return std::u8string(u8"Posteringer på regnskabsårets første og sidste dag bør forbeholdes\n"
                         u8"revisor til brug for primo- og ultimoposteringer.\n"
                         u8"Hvis du vil postere på en af disse dage, kan du åbne for dette\n"
                         u8"under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\"");
  int const limit = settings.late_entry_days;
  bool late = false;
  try {
    // With a limit of 30 and today 31 March, 1 March gives 31 March and is not late, while 28
    // February is.
    late = date + Simple_date::Days(limit) < today;
  } catch (Simple_date::bad_date const&) {
    // Past the last date there is: not late.
  }
  if (late && !permissions.allow_late_entries)
    return std::u8string(composer() << "Fakturadato ligger mere end " << limit << " dage tilbage\n"
                                    << "Bogføring af en allerede udstedt faktura skal ske snarest muligt!\n"
                                    << "Du kan åbne for bogføring af \"ældre\" bilag under\n"
                                    << "\"Indstillinger\" -> \"Midlertidige indstillinger\"");
  // Reached by late dates only if late entries are allowed; otherwise a late date before the year
  // gets the text above.
  if (date < book.get_date_from() || date > book.get_date_to())
    return std::u8string(u8"Fakturadato er udenfor regnskabsåret!");
  return std::nullopt;
}

std::optional<std::u8string> Invoice_date_warnings::on_date(Simple_date date, std::optional<std::u8string> warning)
{
  // A date without a warning resets the memory: going from a warned date to a good one and back
  // warns again.
  if (!warning) {
    warned = Simple_date();
    return std::nullopt;
  }
  if (date == warned) return std::nullopt;
  warned = date;
  return warning;
}

}  // namespace quorix
