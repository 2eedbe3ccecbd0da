/*
 * Works out what a book carries into its next period and makes the next book from it. close_book
 * first runs the checks, then opening_entries, which only reads the old book, and after that
 * creates the new book and marks the old one closed. The opening entries are built along with one
 * running sum over balance sheet accounts, open invoices and the period's result, which must come
 * to zero before they are returned.
 */
#include "ravnbok_engine/year_end_close.hpp"

#include <algorithm>
#include <stdexcept>

#include <gsl/narrow>

#include "quorix/composer.hpp"
#include "quorix/money.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {
namespace {

// The sign of the amount picks the column and the text is unsigned: a credit of 500 is written as
// 500 in credit and leaves debit empty.
Daybook_entry opening_entry(Simple_date first_day, std::u8string const& text, std::u8string const& account,
                            Money amount)
{
  Daybook_entry entry{u8"1", first_day.iso_u8string(), text, account, {}, {}, {}, {}};
  (amount.is_debit() ? entry.debit : entry.credit) = amount.to_u8string_unsigned();
  return entry;
}

}  // namespace

int significant_entries(std::vector<Daybook_entry> const& entries)
{
  // narrow throws when the count does not fit an int, where a plain cast would change the value.
  return gsl::narrow<int>(
      std::count_if(entries.begin(), entries.end(), [](Daybook_entry const& e) { return e.is_significant(); }));
}

void check_book_may_be_closed(Book const& book)
{
  oops::precondition(book.is_valid(), "check_book_may_be_closed", "book.is_valid()");
  // Called for what they throw when the chart lacks the account; the results are not used. The
  // checks run in order, and the first that fails gives the only reason the user sees.
  book.get_result_account();
  book.get_carried_result_account();
  book.check_not_read_only();
  book.check_not_closed();
  if (significant_entries(book.cget_daybook()) != 0)
    throw std::runtime_error(
        "Kassekladden indeholder poster, der ikke er bogførte;\n- du skal bogføre posterne eller slette dem,\n"
        "før du kan afslutte regnskabet");
  if (!book.cget_daybook_vouchers().empty())
    throw std::runtime_error(
        "Kassekladden indeholder bilagsfiler, der ikke er bogførte;\n- du skal bogføre bilagsfilerne eller slette "
        "dem,\nfør du kan afslutte regnskabet");
}

Simple_date next_period_first_day(Book const& book)
{
  // A book that ends on 31 December gives 1 January of the next year.
  auto first_day = book.get_date_to();
  first_day += Simple_date::Days(1);
  return first_day;
}

Opening_entries opening_entries(Book const& book)
{
  oops::precondition(book.is_valid(), "opening_entries", "book.is_valid()");
  auto const result_account = book.get_result_account();
  auto const carried_result_account = book.get_carried_result_account();
  auto const first_day = next_period_first_day(book);

  Opening_entries opening;
  // An account without postings has the empty balance: zero, here.
  auto sum = Money::nullvalue();
  for (auto const& [number, account] : book.cget_layout().cget_account_descriptions()) {
    // A debtor account is left out because the invoice loop below carries its amounts one by one;
    // taking both would count them twice in the sum. Income and expense accounts come in only
    // through the result.
    if (!account.is_balance_sheet_account() || book.is_debtor_account(number)) continue;
    auto const balance = Money::nullvalue() + book.get_balance(number);
    if (balance.is_null()) continue;
    sum += balance;
    opening.entries.push_back(opening_entry(first_day, u8"overført", number.to_u8string(), balance));
  }
  // The debtor collective account travels as the open amount of each open
  // invoice, posted against the invoice's number.
  for (auto const& [number, invoice] : book.cget_invoices()) {
    auto const balance = Money::nullvalue() + book.get_balance(number);
    // An invoice whose postings net to zero is settled and gets neither an entry nor a copy in the
    // new book.
    if (balance.is_null()) continue;
    opening.open_invoices.emplace(number, invoice);
    sum += balance;
    opening.entries.push_back(
        opening_entry(first_day, u8"overført " + number.to_u8string(), number.to_u8string(), balance));
  }
  // A profit is a credit on the result account and so a credit entry on the
  // carried-result account. The entry is there even for a result of zero.
  auto const result = Money::nullvalue() + book.get_balance(result_account.get_account_number());
  sum += result;
  auto result_entry = opening_entry(first_day, u8"overført",
                                    carried_result_account.get_account_number().to_u8string(), result);
  // opening_entry fills one column only; for a result of zero both are set to the text for zero.
  if (result.is_null()) result_entry.debit = result_entry.credit = result.to_u8string_unsigned();
  opening.entries.push_back(result_entry);

  // With an asset of 1000, debts of 400, equity of 500 and a profit of 100, the one debit equals
  // the three credits and the sum is zero.
  if (!sum.is_null())
    throw std::runtime_error(
        composer() << "Primoposterne til det ny regnskab balancerer ikke!\n\nUbalancen er " << sum.to_DK_string()
                   << "\n\nProblemet skyldes formentlig, at der er en fejl i kontoplanen,\neller der kan være en fejl "
                      "i Ravnbok\nKontrollér om der eventuelt findes aktiv-/passiv- konti i driftdelen\naf "
                      "kontoplanen, eller indtægt-/omkostning- konti i statusdelen\nSe eventuelt efter en konto, "
                      "hvis saldo svarer til ubalancen\n");
  return opening;
}

Book close_book(Book& old_book, Ravnbok_user_files& user_files, General_settings const& general_settings,
                Temporary_settings const& temporary_settings, std::u8string const& new_name, Simple_date new_end)
{
  // This call and the next can throw, and they come first because nothing has been created or
  // changed yet.
  check_book_may_be_closed(old_book);
  auto opening = opening_entries(old_book);
  // The new book is whole on disk before it is anybody's; it becomes a
  // book in the same commit that closes the old one. Should that fail, its
  // folder goes with it.
  Book new_book(user_files, general_settings, temporary_settings, new_name, next_period_first_day(old_book), new_end,
                old_book.cget_layout(), old_book.cget_vat_codes(), opening.entries, old_book.cget_customers(),
                old_book.cget_products(), opening.open_invoices, old_book.get_debtor_accounting_info(),
                old_book.cget_company_information(), Book::Indexing::with_predecessor);
  old_book.set_closed(new_book);
  return new_book;
}

}  // namespace quorix
