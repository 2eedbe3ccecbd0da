/*
 * Drives one throw-away book through write protection, period changes, a posting, account edits
 * and customer edits, and records the results through test_utils. The steps share the book, so
 * their order matters: the period can be moved freely only before something is posted, and the
 * account checks start from the book that the posting step leaves. The permissions object belongs
 * to the fixture and is changed along the way; what one step allows stays allowed in the next.
 */
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/bounded_int.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/account_type.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "selftest/internal/new_customer.hpp"
#include "selftest/internal/throwaway_book.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using namespace std::string_literals;
using test_utils::verify;
using test_utils::verify_nothrow;
using test_utils::verify_throws;
using testalot::internal::new_customer;
using Account_number = Book::Account_number;

constexpr char8_t renamed[] = u8"Fjords verdensfirma 2024-2025";
// The name proposed for the next period moves both years on by one: 2024-2025 becomes 2025-2026.
constexpr char8_t next_period_name[] = u8"Fjords verdensfirma 2025-2026";

// An expense account with one shortcut and VAT code K. The empty Account_number() is the sum-from
// number and false the daybook balance flag, in the same positions as in rebuilt.
Account_description new_account(long long number, std::u8string const& name, std::u8string const& shortcut)
{
  return Account_description(Account_number(number), name, Account_type::expense, std::vector{shortcut}, u8"K",
                             Account_number(), false, ERST_number());
}

// A copy of an account read earlier, with one value replaced; never with a
// standard-chart number. Built inside each check: the account read may be
// the invalid one when an earlier check failed.
Account_description rebuilt(Account_description const& from, std::u8string const& name, Account_type type,
                            std::vector<std::u8string> const& shortcuts)
{
  return Account_description(from.get_account_number(), name, type, shortcuts, from.get_vat_code(),
                             from.get_sum_from(), from.get_display_balance_in_daybook(), ERST_number());
}

// Name and shortcuts stay as read, so that the type is the value under test.
Account_description with_type(Account_description const& from, Account_type type)
{
  return rebuilt(from, from.get_account_name(), type, from.get_shortcuts());
}

// Status, write protection, period and name. A write-protected book refuses
// every change and stays as it was.
void status_and_frame(Book& book)
{
  book.set_read_only(true);
  verify("book0.7", book.is_read_only(), true);
  verify_throws<std::runtime_error>(
      "book.0.8", [&book] { book.change_dates(Simple_date("1.1.24"), Simple_date("1.5.25")); }, "skrivebeskyttet");
  verify_throws<std::runtime_error>("book.0.9", [&book] { book.rename(renamed); }, "skrivebeskyttet");
  // The rename refused just before must have left the fixture's name in place.
  verify("book.0.10", book.get_book_name(), testalot::internal::book_name);
  verify_throws<std::runtime_error>(
      "book.0.11", [&book] { book.delete_account(Account_number(1002)); }, "skrivebeskyttet");
  // Lifted so that the same period change, rename and deletion can be tried again, this time to
  // succeed.
  book.set_read_only(false);

  // The fixture's period is 13 December 2023 to 1 April 2025. With nothing posted both ends may
  // move, here to 1 January 2024 and 1 May 2025; posting relies on these dates.
  verify_nothrow("book.0.12", [&book] { book.change_dates(Simple_date("1.1.24"), Simple_date("1.5.25")); });
  verify("book.0.13", book.get_date_from(), Simple_date("1.1.24"));
  verify("book.0.14", book.get_date_to(), Simple_date("1.5.25"));
  verify("book.0.15", book.debtor_accounting_is_used(), false);
  verify("book.0.16", book.has_post_close_daybook_entries(), false);
  verify_nothrow("book.0.17", [&book] { book.rename(renamed); });
  verify("book.0.18", book.get_book_name(), std::u8string(renamed));
  verify("book.0.19", book.compose_new_book_name(), std::u8string(next_period_name));
  // Account 1002 is the extra income account found only in book_chart. It is still there because
  // the deletion in book.0.11 was refused.
  verify_nothrow("book.0.20 (part FL140)", [&book] { book.delete_account(Account_number(1002)); });
}

// Once postings exist the start is fixed, the end cannot move before them
// and the accounts posted to cannot go.
void posting(Book& book, Temporary_settings& permissions)
{
  // Starts again from the defaults, so that only late entries are allowed. A type change is
  // therefore still refused when accounts begins.
  permissions = Temporary_settings();
  permissions.allow_late_entries = true;
  // The shortcuts o and b belong to accounts 1000 and 58000 in the chart, and S is the VAT code of
  // 1000. This entry is what later keeps 1000 from being deleted.
  std::vector<Daybook_entry> const daybook = {{u8"1", u8"1.4.24", u8"t1a", u8"o", u8"S", u8"", u8"10000", u8"b"}};
  bool posted = false;
  auto const post = [&book, &daybook, &posted] {
    // Made anew for each call, because post runs twice: first against the write-protected book,
    // then for real.
    std::set<Daybook_voucher_record> vouchers;
    book.commit_daybook_and_vouchers(daybook, posted, vouchers);
  };

  book.set_read_only(true);
  verify_throws<std::runtime_error>("book1.1", post, "skrivebeskyttet");
  book.set_read_only(false);
  // The checks below hold only once something is posted, so a failed commit ends this step instead
  // of causing a string of follow-on failures.
  if (!verify_nothrow("book1.1", post)) return;

  // The start is 1 January 2024, and moving it by a single day is already refused.
  verify_throws<std::runtime_error>(
      "book.1.2", [&book] { book.change_dates(Simple_date("2.1.24"), Simple_date("31.12.24")); },
      "Startdato for regnskabet kan ikke ændres");
  // The start is unchanged here, so the refusal concerns the end: 1 March 2024 lies before the
  // posting of 1 April 2024.
  verify_throws<std::runtime_error>(
      "book.1.3", [&book] { book.change_dates(Simple_date("1.1.24"), Simple_date("1.3.24")); },
      "der findes posteringer");
  // An earlier end is accepted as long as the posting stays inside: 31 December 2024 replaces 1
  // May 2025.
  verify_nothrow("book.1.4", [&book] { book.change_dates(Simple_date("1.1.24"), Simple_date("31.12.24")); });
  verify("book.1.5", book.get_date_from(), Simple_date("1.1.24"));
  verify("book.1.6", book.get_date_to(), Simple_date("31.12.24"));
  verify_throws<std::runtime_error>(
      "book.1.7 (part FL140)", [&book] { book.delete_account(Account_number(1000)); }, "kan ikke slettes");
}

// The pattern ties a refusal to its cause, not just to the exception type. Capturing the account
// by reference is sound because verify_throws runs the lambda before it returns, while a temporary
// argument still exists.
void add_refused(Book& book, char const* label, Account_description const& account, std::string const& pattern)
{
  verify_throws<std::runtime_error>(label, [&book, &account] { book.add_account(account); }, pattern);
}

// Names and shortcuts share one index that ignores case; a type change needs
// its permission.
void accounts(Book& book, Temporary_settings& permissions)
{
  // The chart already has 7400 with the name små and the shortcut s. The same account is refused
  // first for the write protection and, once that is lifted, for being there already.
  book.set_read_only(true);
  add_refused(book, "book.2.1", new_account(7400, u8"små", u8"s"), "skrivebeskyttet");
  book.set_read_only(false);
  add_refused(book, "book.2.1", new_account(7400, u8"små", u8"s"), "findes allerede");
  // The number 7401 is free, so from here the refusal comes from the name, then the shortcut, then
  // the shortcut in capitals.
  add_refused(book, "book.2.3", new_account(7401, u8"små", u8"s"), "Navnet \"små\" er allerede brugt");
  add_refused(book, "book.2.4", new_account(7401, u8"små2", u8"s"), "Navnet \"s\" er allerede brugt");
  add_refused(book, "book.2.5", new_account(7401, u8"små2", u8"S"), "Navnet \"S\" er allerede brugt");
  verify_nothrow("book.2.6", [&book] { book.add_account(new_account(7401, u8"små2", u8"s2")); });

  // Read before the updates below, so d goes on holding the expense type, the name små2 and the
  // shortcut s2 while the book changes.
  Account_description const d = book.cget_layout().get_account_description(u8"små2"s);
  verify("book.2.7", d.get_account_number(), Account_number(7401));
  verify_throws<std::runtime_error>(
      "book.2.8", [&book, &d] { book.update_account(rebuilt(d, u8"små", d.get_account_type(), d.get_shortcuts())); },
      "Navnet \"små\" er allerede brugt");
  // The same change is tried without and then with the permission; only the setting differs
  // between 2.9 and 2.9a.
  verify_throws<std::runtime_error>(
      "book.2.9", [&book, &d] { book.update_account(with_type(d, Account_type::income)); }, "kan ikke ændres");
  permissions.allow_account_type_change = true;
  verify_nothrow("book.2.9a", [&book, &d] { book.update_account(with_type(d, Account_type::income)); });
  verify("book.2.9.b", book.cget_layout().get_account_description(d.get_account_number()).is_income_account(), true);
  verify_nothrow("book.2.9c", [&book, &d] { book.update_account(with_type(d, Account_type::expense)); });
  verify("book.2.9.c", book.cget_layout().get_account_description(d.get_account_number()).is_expense_account(), true);
  // An empty result means that the check found nothing to report; 2.9.f expects the opposite.
  verify("book.2.9.d", book.layout_sanity_check().empty(), true);

  // An operating account among the balance accounts, and back.
  Account_description const e = book.cget_layout().get_account_description(u8"86000"s);
  // The account is looked up by its number written as text. It has type p in the chart and stands
  // after the balance accounts, so as an expense account it must make the layout check report
  // something.
  verify_nothrow("book.2.9e", [&book, &e] { book.update_account(with_type(e, Account_type::expense)); });
  verify("book.2.9.f", book.layout_sanity_check().empty(), false);
  // e was read before the change and still has the old type, so this update puts the account back.
  verify_nothrow("book.2.9.g", [&book, &e] { book.update_account(with_type(e, e.get_account_type())); });
  verify("book.2.9.h", book.layout_sanity_check().empty(), true);

  verify_nothrow("book.2.10", [&book, &d] {
    book.update_account(rebuilt(d, d.get_account_name(), d.get_account_type(), {u8"lillebitte"}));
  });
  // A shortcut that is no longer in use gives an invalid account, not an exception.
  verify("book.2.11", book.cget_layout().get_account_description(u8"s2"s).is_valid(), false);
  verify("book.2.12", book.cget_layout().get_account_description(u8"lillebitte"s).get_account_number(),
         Account_number(7401));
}

void customers(Book& book)
{
  verify_nothrow("book 3.1", [&book] { book.add_customer(new_customer(u8"gv", u8"navnet")); });
  verify_nothrow("book 3.2", [&book] {
    // The object just added is changed and handed to update_customer, so the update concerns a
    // customer the book already holds. Only the absence of an exception is checked.
    Customer customer = new_customer(u8"genvej", u8"a fjord a/s");
    book.add_customer(customer);
    customer.name = u8"nyt navn";
    book.update_customer(customer);
  });
  verify_nothrow("book 3.3", [&book] {
    Customer customer = new_customer(u8"J", u8"Tang og Tare a/s");
    book.add_customer(customer);
    customer.phone = u8"11223344";
    book.update_customer(customer);
  });
}

}  // namespace

namespace testalot {

void testalot_book(std::u8string_view program_path)
{
  internal::Throwaway_book_fixture fixture(program_path, internal::book_chart);

  verify("book0.1", Book().is_empty(), true);
  verify("book0.2", Book().is_valid(), false);
  Book book = fixture.create_book();
  verify("book0.3", book.is_empty(), false);
  verify("book0.4", book.is_valid(), true);
  verify("book0.5", book.is_closed(), false);
  verify("book0.6", book.is_read_only(), false);

  status_and_frame(book);
  posting(book, fixture.permissions);
  accounts(book, fixture.permissions);
  customers(book);
}

}  // namespace testalot
