/*
 * Checks the two number types that hold either a plain number (account or voucher) or an invoice
 * number marked by F. The shared template reads one text in both string types and compares every
 * way of writing it. The other tests cover conversion to and from the plain types, equality, sort
 * order and log output. Kind and validity are separate throughout: an invalid number still has a
 * kind, and the kind takes part in comparisons.
 */
#include "ravnbok_engine/number_or_invoice.hpp"

#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <type_traits>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"

using namespace quorix;

namespace {

using Account = Account_number;
using Voucher = Transaction_number;

// These check implicit conversion only: text can still be turned into a number by naming the type.
// Without them a voucher number could slip in where an account is expected.
static_assert(!std::is_convertible_v<Account_or_invoice_number, Transaction_or_invoice_number>);
static_assert(!std::is_convertible_v<Voucher, Account_or_invoice_number>);
static_assert(!std::is_convertible_v<std::string, Account_or_invoice_number>);

// One text and what must come of it. An invalid number keeps its kind in `invoice`, while its
// value is 0 and its written form is empty.
struct Case {
  char const* text;
  bool invoice;
  bool valid;
  long long value;
  char const* written;
};

// Puts one case through every reader and writer of the type, so that the string, u8string, stream
// and composer forms cannot come to differ.
template <typename Number>
void check_reading(Case const& c)
{
  SCOPED_TRACE(c.text);
  Number const n(std::string{c.text});
  EXPECT_EQ(n.is_invoice(), c.invoice);
  EXPECT_EQ(n.is_regular(), !c.invoice);
  EXPECT_EQ(n.is_valid(), c.valid);
  EXPECT_EQ(n.get_value(), c.value);
  EXPECT_EQ(n.to_string(), c.written);
  EXPECT_EQ(n.to_u8string(), string_to_u8string(c.written));
  std::ostringstream out;
  out << n;
  EXPECT_EQ(out.str(), c.written);
  EXPECT_EQ((composer() << n).to_string(), c.written);
  // Equality includes the kind, so this also shows that both string types find the same prefix.
  EXPECT_EQ(Number(string_to_u8string(c.text)), n);
}

}  // namespace

TEST(Account_or_invoice_number, ReadsThePrefixThenTheNumber)
{
  // The prefix counts only at the very start and with something after it. "F" alone is thus an
  // invalid plain number, while "F0" and "F123456789" are invalid invoice numbers. In " F1" the
  // blank hides the prefix and the plain reading meets no digit, though the same blank before "12"
  // is skipped. Accounts end at five digits, so "123456" is invalid.
  constexpr Case cases[] = {
      {"12345", false, true, 12345, "12345"},   {"F12345", true, true, 12345, "F12345"},
      {"F1234567", true, true, 1234567, "F1234567"}, {"f7", true, true, 7, "F7"},
      {"F", false, false, 0, ""},               {"123456", false, false, 0, ""},
      {"F123456789", true, false, 0, ""},       {"F0", true, false, 0, ""},
      {" F1", false, false, 0, ""},             {" 12", false, true, 12, "12"},
      {"", false, false, 0, ""},
  };
  for (auto const& c : cases) check_reading<Account_or_invoice_number>(c);

  Account_or_invoice_number const f("F");
  // Asking an invalid plain number for its invoice number gives an invalid one, which is written
  // as nothing.
  EXPECT_EQ(Invoice_number(f).to_string(), "");
}

TEST(Transaction_or_invoice_number, ReadsThePrefixThenTheNumber)
{
  // The limits lie at 99999999 for vouchers and 9999999 for invoices; "100000000" and "F12345678"
  // each have one digit too many. The small f is read like F but written back as F.
  constexpr Case cases[] = {
      {"f1234567", true, true, 1234567, "F1234567"}, {"99999999", false, true, 99999999, "99999999"},
      {"F9999999", true, true, 9999999, "F9999999"}, {"100000000", false, false, 0, ""},
      {"F12345678", true, false, 0, ""},             {"0", false, false, 0, ""},
  };
  for (auto const& c : cases) check_reading<Transaction_or_invoice_number>(c);
  // The highest valid number is a voucher, although invoice numbers sort after it. It bounds the
  // plain numbers, not the whole order.
  EXPECT_EQ(Transaction_or_invoice_number::highest_valid(), Voucher(99999999));
  EXPECT_TRUE(Transaction_or_invoice_number::highest_valid().is_regular());
}

TEST(Account_or_invoice_number, ConvertsOnlyToItsActiveKind)
{
  // A default-made number is a plain, invalid one, and both conversions give invalid numbers.
  Account_or_invoice_number const none;
  EXPECT_TRUE(none.is_regular());
  EXPECT_FALSE(none.is_valid());
  EXPECT_FALSE(Account(none).is_valid());
  EXPECT_FALSE(Invoice_number(none).is_valid());

  // Only the active kind carries the value: asked for an account, invoice 5 gives an invalid
  // number and not account 5. Assigning a plain number later switches the kind.
  Account_or_invoice_number n = Invoice_number(5);
  EXPECT_TRUE(n.is_invoice());
  EXPECT_EQ(Invoice_number(n), Invoice_number(5));
  EXPECT_FALSE(Account(n).is_valid());

  n = Account(5);
  EXPECT_TRUE(n.is_regular());
  EXPECT_EQ(Account(n), Account(5));
  EXPECT_FALSE(Invoice_number(n).is_valid());

  Transaction_or_invoice_number t = Voucher(8);
  EXPECT_EQ(Voucher(t).get_value(), 8);
  t = Invoice_number(8);
  EXPECT_FALSE(Voucher(t).is_valid());
}

TEST(Account_or_invoice_number, EqualityNeedsTheSameKind)
{
  Account_or_invoice_number const account(Account(5));
  Account_or_invoice_number const invoice(Invoice_number(5));
  EXPECT_NE(account, invoice);
  EXPECT_EQ(account, Account(5));
  // The comparison works with the plain number on either side.
  EXPECT_EQ(Account(5), account);
  EXPECT_NE(invoice, Account(5));
  EXPECT_EQ(invoice, Invoice_number(5));
  EXPECT_NE(account, Invoice_number(5));
  EXPECT_EQ(Account_or_invoice_number(std::string("f5")), invoice);
  // An invalid number of either kind still keeps its kind apart.
  EXPECT_NE(Account_or_invoice_number(std::string("F0")), Account_or_invoice_number());

  Transaction_or_invoice_number const voucher(Voucher(5));
  EXPECT_TRUE(voucher != Transaction_or_invoice_number(Invoice_number(5)));
  EXPECT_FALSE(voucher != Transaction_or_invoice_number(std::string("5")));
}

TEST(Account_or_invoice_number, PlainNumbersSortBeforeInvoices)
{
  // The kind decides first, so account 99999 comes before invoice F1. Within a kind the value
  // decides, so 2 comes before 10, which would be the other way round as text.
  EXPECT_LT(Account_or_invoice_number(Account(99999)), Account_or_invoice_number(Invoice_number(1)));
  EXPECT_LT(Account_or_invoice_number(Account(2)), Account_or_invoice_number(Account(10)));
  EXPECT_LT(Account_or_invoice_number(Invoice_number(2)), Account_or_invoice_number(Invoice_number(10)));
  EXPECT_GT(Transaction_or_invoice_number(Invoice_number(1)), Transaction_or_invoice_number(Voucher(99999999)));
  EXPECT_FALSE(Transaction_or_invoice_number(Voucher(3)) > Transaction_or_invoice_number(Voucher(3)));

  // The keys go in unsorted and in mixed case, so the printed order comes from the comparison
  // alone.
  std::map<Account_or_invoice_number, int> balances;
  for (char const* text : {"F2", "1000", "f1", "20", "F10"}) balances[Account_or_invoice_number(std::string(text))] = 0;
  std::string order;
  for (auto const& [number, _] : balances) order += number.to_string() + ' ';
  EXPECT_EQ(order, "20 1000 F1 F2 F10 ");
}

namespace {

// Kept outside the test because `capture` is a plain function with no state of its own. The test
// empties it before use.
std::vector<std::string> logged;
void capture(std::string const& line, logging::severity_level) { logged.push_back(line); }

}  // namespace

TEST(Number_or_invoice, LogLinesShowTheNumbersAsTheyAreWritten)
{
  logged.clear();
  logging::logging_control::control.add_log_function(capture);
  logging::Log_info() << Invoice_number(5) << ' ' << Account_or_invoice_number(std::string("f6")) << ' '
                      << Transaction_or_invoice_number(Voucher(7)) << ' ' << Account(8) << '|'
                      << Account_or_invoice_number() << '|';
  // Removed with the same function that was added; left in place it would go on collecting lines
  // from later tests.
  logging::logging_control::control.remove_log_function(capture);
  ASSERT_EQ(logged.size(), 1u);
  // The invalid number between the two bars writes nothing, so the bars end up side by side after
  // the 8.
  EXPECT_NE(logged[0].find("] F5 F6 7 8||"), std::string::npos) << logged[0];
}
