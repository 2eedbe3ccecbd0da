/*
 * Checks how the date of an invoice is judged, and that the same date is not warned about twice in
 * a row. A table of dates and permissions goes through invoice_date_warning, whose answer is
 * compared with the complete Danish text or with no text. A second test drives one
 * Invoice_date_warnings object through a series of calls, where the date remembered by one call
 * decides the answer of the next, so the order of those lines matters.
 */
#include "ravnbok_gui/invoicing/record_invoice_rules.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/ravnbok_engine/invoice_book_fixture.hpp"

using namespace quorix;
using namespace quorix::invoice_book_fixture;

namespace {

std::u8string const first_or_last =
    u8"Posteringer på regnskabsårets første og sidste dag bør forbeholdes\n"
    u8"revisor til brug for primo- og ultimoposteringer.\n"
    u8"Hvis du vil postere på en af disse dage, kan du åbne for dette\n"
    u8"under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\"";
std::u8string const late =
    u8"Fakturadato ligger mere end 60 dage tilbage\n"
    u8"Bogføring af en allerede udstedt faktura skal ske snarest muligt!\n"
    u8"Du kan åbne for bogføring af \"ældre\" bilag under\n"
    u8"\"Indstillinger\" -> \"Midlertidige indstillinger\"";
std::u8string const outside = u8"Fakturadato er udenfor regnskabsåret!";

class Record_invoice_rules_test : public Invoice_book_test {};

}  // namespace

// The first condition that holds gives the warning; a permission lifts its
// own condition only, and nothing lifts a date outside the year.
TEST_F(Record_invoice_rules_test, TheFirstWarningThatHoldsIsGiven)
{
  struct Case {
    char const* date;
    char const* today;
    bool first_and_last_allowed;
    bool late_allowed;
    std::optional<std::u8string> warning;
  };
  // The limit for a late entry lies between two of these rows: from 1 March to 30 April 2024 is 60
  // days and passes, while to 1 May is 61 days and gives the late text. The rows for 1 January
  // 2024 differ only in today and the permissions, which shows which condition is asked first.
  Case const cases[] = {
      {"2024-06-15", "2024-06-20", false, false, std::nullopt},
      {"2024-01-01", "2024-01-10", false, false, first_or_last},
      {"2024-12-31", "2024-12-31", false, false, first_or_last},
      {"2024-01-01", "2024-01-10", true, false, std::nullopt},
      // Both first day and late: only the first-day warning.
      {"2024-01-01", "2024-06-01", false, false, first_or_last},
      {"2024-01-01", "2024-06-01", true, false, late},
      {"2024-03-01", "2024-04-30", false, false, std::nullopt},
      {"2024-03-01", "2024-05-01", false, false, late},
      {"2024-03-01", "2024-05-01", false, true, std::nullopt},
      {"2025-01-02", "2025-01-02", true, true, outside},
      {"2023-12-31", "2024-01-05", true, false, outside},
      // Ahead of today is no warning of its own.
      {"2024-11-01", "2024-06-01", false, false, std::nullopt},
      {"", "2024-06-01", false, false, std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " today " + c.today);
    Temporary_settings permissions;
    permissions.allow_first_and_last_day = c.first_and_last_allowed;
    permissions.allow_late_entries = c.late_allowed;
    // The nothrow form is needed for the row with an empty date, which must reach the rules and
    // give no warning instead of ending the test with an exception.
    EXPECT_EQ(invoice_date_warning(book, Simple_date(c.date, Simple_date::nothrow), Simple_date(c.today), general,
                                   permissions),
              c.warning);
  }
}

// Warned once per date, and again only after a date that needed no warning.
TEST_F(Record_invoice_rules_test, ADateIsWarnedAboutOnce)
{
  Invoice_date_warnings warnings;
  Simple_date const first(2024, 1, 1);
  Simple_date const harmless(2024, 6, 1);
  EXPECT_EQ(warnings.on_date(first, outside), outside);
  EXPECT_EQ(warnings.warned_date(), first);
  EXPECT_EQ(warnings.on_date(first, outside), std::nullopt);
  EXPECT_EQ(warnings.on_date(harmless, std::nullopt), std::nullopt);
  // The harmless date has wiped the remembered one, so the next line gets the warning for 1
  // January again instead of nothing.
  EXPECT_FALSE(warnings.warned_date().is_valid());
  EXPECT_EQ(warnings.on_date(first, outside), outside);
}
