/*
 * Finds which accounts should take another chart's ERST number and writes those numbers into the
 * book. Planning only reads the two charts; applying walks the plan, saves account by account and
 * puts its questions through the caller's User_question, whose result is read as the position of
 * the button pressed. read_other_book_chart supplies the source chart when it comes from another
 * book.
 */
#include "ravnbok_gui/registers/erst_numbers_plan.hpp"

#include <algorithm>
#include <functional>
#include <ios>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/sentinel.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {
namespace {

std::u8string erst_text(ERST_layout const& erst, ERST_number number)
{
  return erst.get_account_description(number).get_friendly_display_string();
}

// Builds the account anew with every other value carried over; a value added to
// Account_description must be passed on here too, or copying a number would drop it.
Account_description with_erst_number(Account_description const& account, ERST_number number)
{
  return Account_description(account.get_account_number(), account.get_account_name(), account.get_account_type(),
                             account.get_shortcuts(), account.get_vat_code(), account.get_sum_from(),
                             account.get_display_balance_in_daybook(), number);
}

enum class Answer { go_on, skip, stop };

Answer ask_overwrite(Erst_number_change const& change, ERST_layout const& erst, User_question const& ask)
{
  std::u8string const question = composer()
                                 << "Konto " << change.account.get_friendly_display_string() << ",\n"
                                 << " har ERST-konto " << erst_text(erst, change.account.erst_account_number_mapping())
                                 << "\n"
                                 << "Skal dette overskrives med ERST-konto\n"
                                 << erst_text(erst, change.source) << "\n?";
  // The case numbers are the button positions, so the order of the labels and the cases must
  // change together.
  switch (ask(question, u8"Afbryd (Esc)", u8"&Behold nuværende", u8"O&verskriv")) {
  case 3:
    return Answer::go_on;
  case 2:
    return Answer::skip;
  // Button 1 and any unexpected result end here, so only button 3 overwrites a number.
  default:
    return Answer::stop;
  }
}

bool ask_ignore_failure(Erst_number_change const& change, ERST_layout const& erst, char const* message,
                        User_question const& ask)
{
  std::u8string const question = composer() << "Fejl ved opdatering af konto "
                                             << change.account.get_friendly_display_string() << "\n med ERST-konto "
                                             << erst_text(erst, change.source) << ":\n"
                                             << message;
  // Only the second button continues; the third label is left empty.
  return ask(question, u8"Afbryd (Esc)", u8"&Ignorér fejlen og fortsæt", u8"") == 2;
}

}  // namespace

std::vector<std::u8string> erst_source_choices(std::vector<std::u8string> installed_charts)
{
  // Sorted before the insertion, so that the other-book choice stays on top: "a.csv" and "b.csv"
  // become the choice, "b.csv", "a.csv".
  std::sort(installed_charts.begin(), installed_charts.end(), std::greater<>());
  installed_charts.insert(installed_charts.begin(), std::u8string(other_book_chart_choice));
  return installed_charts;
}

Layout read_other_book_chart(Ravnbok_user_files& user_files, std::u8string const& name)
{
  // Declared outside the try so that the folder stays held until the chart has been read.
  Book_owner owner;
  try {
    owner = user_files.get_book(name);
  } catch (Sentinel::lock_failed const&) {
    throw std::runtime_error(composer() << "Regnskabet '" << name << "' kunne ikke åbnes - det er i brug");
  }
  fingerprint_protected_ifile in(Book_paths(owner.get_book_folder()).layout(), std::ios::binary, false);
  return Layout(in);
}

std::vector<Erst_number_change> plan_erst_numbers(Layout const& chart, Layout const& source)
{
  std::vector<Erst_number_change> plan;
  for (auto const& [number, account] : chart.cget_account_descriptions()) {
    if (!account.is_proper_account()) continue;
    auto const other = source.get_account_description(number);
    if (!other.is_valid()) continue;
    auto const source_number = other.erst_account_number_mapping();
    // A source account without a number is passed over, so copying never erases one. With 1510 in
    // the source, an account that has 1510 is left out, one that has 1500 is planned with a
    // question, and one without a number is planned without.
    if (!source_number.is_valid() || source_number == account.erst_account_number_mapping()) continue;
    // The plan holds copies of the accounts, so it does not point into the chart that
    // update_account changes while the plan runs.
    plan.push_back({account, source_number});
  }
  return plan;
}

bool apply_erst_numbers(Book& book, std::vector<Erst_number_change> const& plan, ERST_layout const& erst,
                        User_question const& ask)
{
  for (auto const& change : plan) {
    if (change.asks()) {
      auto const answer = ask_overwrite(change, erst, ask);
      if (answer == Answer::stop) return false;
      if (answer == Answer::skip) continue;
    }
    try {
      // The try covers one account, so after an ignored failure the run goes on with the next.
      book.update_account(with_erst_number(change.account, change.source));
    } catch (std::exception const& e) {
      if (!ask_ignore_failure(change, erst, e.what(), ask)) return false;
    }
  }
  // Also true when accounts were skipped or failures ignored; false means only that the user
  // stopped.
  return true;
}

}  // namespace quorix
