/*
 * Drives one throwaway book through the life of a daybook: lines that must be refused, a daybook
 * that is checked and turned into accounting entries, and the same daybook posted, after which the
 * book is closed, reopened and its journal queried. The steps share one book, one daybook variable
 * and one settings object, so a change of daybook or permission holds until the next one. A wrong
 * entry count or a failed posting ends the run early, because the later checks index or read back
 * that result.
 */
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/bounded_int.hpp"
#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_check.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "selftest/internal/throwaway_book.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using namespace std::string_literals;
using test_utils::verify;
using Account_number = Journal::Account_number;
using Daybook = std::vector<Daybook_entry>;

// One daybook line that the check has to refuse, with its fields as raw text. The pattern is a
// regular expression for the Danish message, which ties the refusal to the intended reason.
struct Refused_line {
  char const* label;
  char8_t const* date;
  char8_t const* account;
  // At most one of the two amounts may be filled. The rows for dates and accounts leave the debit
  // empty, so that the field under test holds the only fault.
  char8_t const* debit;
  char8_t const* credit;
  char const* pattern;
};

// The test for both amount fields filled comes before either is read, so
// "snavs" is never judged as an amount.
constexpr Refused_line refused_lines[] = {
    {"daybook date1", u8"1.4.23", u8"o", u8"", u8"10000", "udenfor regnskabsåret"},
    {"daybook date2", u8"13.12.23", u8"o", u8"", u8"10000", "første eller sidste dag"},
    {"daybook date3", u8"1.4.25", u8"o", u8"", u8"10000", "første eller sidste dag"},
    {"daybook date4", u8"2.4.25", u8"o", u8"", u8"10000", "udenfor regnskabsåret"},
    {"daybook date5", u8"31.4.24", u8"o", u8"", u8"10000", "Datoen er ikke valid"},
    {"daybook account1", u8"1.4.24", u8"æ", u8"", u8"10000", "Konto.*er ikke gyldig"},
    {"daybook account2", u8"1.4.24", u8"0", u8"", u8"10000", "Konto.*er ikke gyldig"},
    {"daybook account1", u8"1.4.24", u8"o", u8"", u8"100,0000", "ikke et gyldigt beløb"},
    {"daybook both D&K1", u8"1.4.24", u8"o", u8"1000", u8"1000", "både Debet- og Kreditfelt"},
    {"daybook both D&K2", u8"1.4.24", u8"o", u8"1000", u8"snavs", "både Debet- og Kreditfelt"},
    {"daybook both D&K3", u8"1.4.24", u8"o", u8"snavs", u8"1000", "både Debet- og Kreditfelt"},
};

struct Expected_entry {
  char const* voucher;
  char const* date;
  char8_t const* text;
  Account_or_invoice_number account;
  // Signed: debit is positive and credit negative, so the entries made from one line add up to 0,
  // as in -8000 - 2000 + 10000.
  long long kroner;
};

// Compares field by field under labels such as "ae3.2", the date of the fourth entry, so that a
// failure names both the entry and the field.
void verify_entry(int index, Accounting_entry const& actual, Expected_entry const& expected)
{
  auto const label = [index](char field) { return "ae" + std::to_string(index) + "." + field; };
  verify(label('1'), actual.transaction_number, Transaction_or_invoice_number(std::string(expected.voucher)));
  verify(label('2'), actual.date, Simple_date(expected.date));
  verify(label('3'), actual.text, std::u8string(expected.text));
  verify(label('4'), actual.account, expected.account);
  verify(label('5'), actual.amount, Money(expected.kroner));
}

// Shows what came out when the count is wrong, since the entries cannot then be paired with the
// expected table.
void dump_entries(std::vector<Accounting_entry> const& entries)
{
  if (test_utils::verbose <= 0) return;
  std::cout << "unexpected accounting entries:\n";
  for (auto const& entry : entries) {
    std::cout << "transaction number: " << entry.transaction_number.to_string() << "\n"
              << "date:               " << entry.date.iso() << "\n"
              << "text:               " << as_string_view(entry.text) << "\n"
              << "account:            " << entry.account.to_string() << "\n"
              << "amount:             " << entry.amount << "\n"
              << "---\n";
  }
}

Account_or_invoice_number account(char const* number) { return Account_or_invoice_number(std::string(number)); }

}  // namespace

namespace testalot {

void testalot_journal(std::u8string_view program_path)
{
  // Declared before the book, so that the book is destroyed first and the fixture after it.
  internal::Throwaway_book_fixture fixture(program_path, internal::journal_chart);
  // A reference, so that the assignments below, full resets included, change the fixture's own
  // settings and not a copy.
  Temporary_settings& permissions = fixture.permissions;
  Book book = fixture.create_book();
  // The book reads the permissions at each check, so the dates of these
  // lines play no part until the age of a voucher is the point.
  permissions.allow_late_entries = true;

  Daybook daybook;
  // Captures by reference: whatever was last assigned to daybook is what the next call checks.
  auto const check = [&book, &daybook] { book.check(daybook, nullptr); };

  for (auto const& line : refused_lines) {
    // The counter account b lets the line balance on its own, which leaves the field under test as
    // the ground for refusal.
    daybook = {{u8"1", line.date, u8"t1", line.account, u8"", line.debit, line.credit, u8"b"}};
    test_utils::verify_throws<Journal::daybook_error>(line.label, check, line.pattern);
  }

  // Valid apart from its age. The reset takes back the late permission, so the same daybook is
  // first refused as late and then accepted once the permission is given again.
  daybook = {{u8"1", u8"1.4.24", u8"t1", u8"o", u8"", u8"", u8"10000", u8"b"}};
  permissions = Temporary_settings();
  test_utils::verify_throws<Journal::late_entry>("old_transaction1", check, "mere end 60 dage tilbage");
  permissions.allow_late_entries = true;
  test_utils::verify_nothrow("old_transaction2", check);

  // Voucher 2 balances through its counter account, but voucher 1 has none and leaves a credit of
  // 10000 open.
  daybook = {{u8"1", u8"1.4.24", u8"t1", u8"o", u8"", u8"", u8"10000", u8""},
             {u8"2", u8"2.4.24", u8"t2", u8"o", u8"", u8"10000", u8"", u8"b"}};
  test_utils::verify_throws<Journal::daybook_error>("balance1", check, "balancerer ikke");
  // Neither line has a counter account, and 10000 in credit against 1000 in debit leaves 9000
  // open.
  daybook = {{u8"1", u8"1.4.24", u8"t1", u8"o", u8"", u8"", u8"10000", u8""},
             {u8"1", u8"1.4.24", u8"t1", u8"b", u8"", u8"1000", u8"", u8""}};
  test_utils::verify_throws<Journal::daybook_error>("balance2", check, "balancerer ikke");

  // Voucher 1 on two dates: one voucher whose dates differ, unless reusing
  // a voucher number is allowed, when the change of date starts a new one.
  Daybook const posting_daybook = {{u8"1", u8"1.4.24", u8"t1a", u8"o", u8"S", u8"", u8"10000", u8"b"},
                                   {u8"1", u8"5.4.24", u8"t1b", u8"o", u8"S", u8"-1000", u8"", u8"b"},
                                   {u8"2", u8"3.4.24", u8"t2", u8"r", u8"KK", u8"1000", u8"", u8"b"}};
  daybook = posting_daybook;
  std::vector<Accounting_entry> entries;
  // Keeps the result for the table below. When the check throws, the assignment does not happen
  // and entries stays as it was.
  auto const check_and_keep = [&book, &daybook, &entries] { entries = book.check(daybook, nullptr); };
  permissions = Temporary_settings();
  permissions.allow_late_entries = true;
  test_utils::verify_throws<Journal::daybook_error>("same1", check_and_keep, "Datoen.*stemmer ikke");
  permissions.allow_transaction_number_reuse = true;
  test_utils::verify_nothrow("same2 (FL072)", check_and_keep);
  // Three lines, each with a VAT code and a counter account, give three entries each, hence 9. The
  // loop below indexes entries[0] to entries[8], so another count has to stop here.
  if (!verify("same_transaction_number_2", static_cast<long long>(entries.size()), 9LL)) {
    dump_entries(entries);
    return;
  }

  // Net on the line's account, the VAT out of the gross on the VAT account,
  // the gross against it on the counter account; a negative debit is a
  // credit. The chart finds "købsmoms" by its name in any case.
  Expected_entry const expected[] = {
      {"1", "1.4.24", u8"t1a", account("1000"), -8000},
      {"1", "1.4.24", u8"t1a", account("86000"), -2000},
      {"1", "1.4.24", u8"t1a", account("58000"), 10000},
      {"1", "5.4.24", u8"t1b", account("1000"), -800},
      {"1", "5.4.24", u8"t1b", account("86000"), -200},
      {"1", "5.4.24", u8"t1b", account("58000"), 1000},
      {"2", "3.4.24", u8"t2", account("9200"), 950},
      {"2", "3.4.24", u8"t2",
       book.cget_layout().get_account_or_invoice_number(u8"kØbsMoms", book.debtor_accounting_is_used()), 50},
      {"2", "3.4.24", u8"t2", account("58000"), -1000},
  };
  // The VAT is taken out of the gross: S gives 2000 of 10000 and 200 of 1000, KK gives 50 of 1000,
  // and the net is the rest.
  for (int i = 0; i < 9; ++i) verify_entry(i, entries[i], expected[i]);

  bool posted = false;
  auto const post = [&book, &daybook, &posted] {
    std::set<Daybook_voucher_record> vouchers;
    book.commit_daybook_and_vouchers(daybook, posted, vouchers);
  };
  // The checks below read back posted entries, so a throw here ends the test.
  if (!test_utils::verify_nothrow("commitday1", post)) return;
  verify("commitday2", posted, true);

  // Read back from the files: close the book, releasing its lock, and open
  // it again.
  book = Book();
  book = fixture.open_book();
  // Taken after the reopening, so that the answers come from the book as read from its files.
  Journal const& journal = book.cget_journal();

  verify("commitday3", journal.account_has_transactions(book, Account_number(1000)), true);
  verify("commitday3", journal.account_has_transactions(book, Account_number(86900)), false);
  auto const& used = journal.get_used_transaction_numbers();
  // Voucher 1 was posted on two dates but counts once among the used numbers, so three lines give
  // 2.
  if (verify("commitday4", static_cast<long long>(used.size()), 2LL)) {
    verify("commitday4a", used.contains(Transaction_or_invoice_number(std::string("1"))), true);
    verify("commitday4a", used.contains(Transaction_or_invoice_number(std::string("2"))), true);
  }
  verify("commitday5", journal.account_has_transactions(book, Account_number(1000)), true);
  // The earliest entry is dated 1.4.24, so the date has to work as an upper limit: taken as a
  // starting date it would give true.
  verify("commitday5", journal.account_has_transactions(book, Account_number(1000), Simple_date("1.3.24")), false);
  verify("commitday6", journal.get_latest_transaction_number(), Journal::Transaction_number(2));
  // The last entry in journal order is voucher 2, though voucher 1 has the
  // later date.
  verify("commitday7", journal.date_of_latest_transaction(), Simple_date("3.4.24"));
  verify("commitday8", journal.total_book_balance(), Money::nullvalue());
  // Account 1000 has -8000 and -800, and 86000 has -2000 and -200. Account 58000 ends at 10000 +
  // 1000 - 1000 = 10000. The five balances, -8800 + 950 - 2200 + 50 + 10000, add up to the zero
  // checked just before.
  verify("commitday9", journal.get_balance(book, Account_number(1000)), Money(-8800));
  verify("commitday10", journal.get_balance(book, Account_number(9200)), Money(950));
  verify("commitday10", journal.get_balance(book, Account_number(86000)), Money(-2200));
  verify("commitday10", journal.get_balance(book, Account_number(86200)), Money(50));
  verify("commitday11", journal.get_balance(book, Account_number(58000)), Money(10000));
}

}  // namespace testalot
