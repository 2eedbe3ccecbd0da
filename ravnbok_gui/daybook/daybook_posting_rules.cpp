/*
 * Turns checked daybook rows into what the posting step shows or carries on. check_daybook runs
 * the book's check and rewords three of its refusals through refuse_with_help; post_close_entries
 * makes next-period daybook lines from the postings a check returned; posted_voucher_files_text
 * writes the tail of the printout. The functions share no state and leave the book unchanged, so a
 * caller may run them in the order it needs.
 */
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_check.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix {

namespace {

// The check's text, then how the run's permissions lift the refusal.
[[noreturn]] void refuse_with_help(std::exception const& refusal, std::string_view help)
{
  // Throws a new exception with a copy of the text, so a caller can no longer tell these refusals
  // apart by their Journal type, just by what they say.
  throw std::runtime_error(std::string(refusal.what()) + "\n" + std::string(help));
}

}  // namespace

std::vector<Accounting_entry> check_daybook(Book const& book, std::vector<Daybook_entry> const& rows,
                                            std::ostream* warnings)
{
  try {
    return book.check(rows, warnings);
  } catch (Journal::transaction_number_reused const& e) {
    refuse_with_help(e,
                     "Det er oftest en fejl at lave nye posteringer for et eksisterende bilag.\n"
                     "Hvis du ved, hvad du gør, kan du åbne for denne type posteringer\n"
                     "under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\".");
  } catch (Journal::first_day_last_day_error const& e) {
    refuse_with_help(e,
                     "Posteringer på regnskabsårets første og sidste dag bør forbeholdes\n"
                     "revisor til brug for primo- og ultimoposteringer.\n"
                     "Hvis du vil postere på en af disse dage, kan du åbne for dette\n"
                     "under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\"");
  } catch (Journal::late_entry const& e) {
    // The help starts with a newline of its own. With the one refuse_with_help adds, an empty line
    // separates it from the check's text.
    refuse_with_help(e,
                     "\n"
                     "Bogføring af et bilag skal ske snarest muligt!\n"
                     "Du kan åbne for bogføring af \"ældre\" bilag under\n"
                     "\"Indstillinger\" -> \"Midlertidige indstillinger\"");
  }
}

std::vector<Daybook_entry> post_close_entries(Book const& book, std::vector<Accounting_entry> const& postings)
{
  // Fetched ahead of the loop, so a chart without this account refuses before a line is built,
  // even for an empty list of postings.
  auto const carried_result = book.get_carried_result_account().get_account_number().to_u8string();
  // A period that ends on 31 December gives 1 January of the following year.
  auto const date = (book.get_date_to() + Simple_date::Days(1)).iso_u8string();
  auto const& layout = book.cget_layout();

  std::vector<Daybook_entry> entries;
  entries.reserve(postings.size());
  for (auto const& posting : postings) {
    std::u8string account = posting.account.to_u8string();
    // An account that is not regular, such as an invoice number, has no description to look up and
    // keeps its own text.
    if (posting.account.is_regular()) {
      auto const description = layout.get_account_description(posting.account);
      if (!description.is_valid())
        internal_error((composer() << "ugyldigt kontonummer " << posting.account.to_string()
                                   << " i Daybook_panel::commit_handler")
                           .to_string());
      if (description.is_operating_account()) account = carried_result;
    }
    auto const& amount = posting.amount;
    std::u8string debit;
    std::u8string credit;
    // The sign becomes a choice of cell: a credit of 250 leaves debit empty and puts 250,
    // unsigned, in credit. A null amount is tested first and goes to the debit cell.
    if (amount.is_null())
      debit = Money::nullvalue().to_u8string();
    else if (amount.is_debit())
      debit = amount.to_u8string_unsigned();
    else
      credit = amount.to_u8string_unsigned();
    // The values follow the field order of Daybook_entry: voucher, date, text, account, VAT code,
    // debit, credit, contra account. All are texts, so a changed field order would still build but
    // put them in the wrong cells.
    entries.push_back({u8"1", date, posting.text, account, u8"", debit, credit, u8""});
  }
  return entries;
}

std::u8string posted_voucher_files_text(std::set<Daybook_voucher_record> const& files)
{
  // Without files the heading must not stand alone on the printout.
  if (files.empty()) return {};
  std::u8string text = u8"\nBilagsfiler:\n";
  for (auto const& file : files)
    text += u8"bilag " + file.transaction_number.to_u8string() + u8", fil \"" + file.original_filename.u8string() +
            u8"\"\n";
  return text;
}

}  // namespace quorix
