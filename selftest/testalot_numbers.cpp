/*
 * Checks which texts the account, voucher and invoice numbers accept, and how the two either-or
 * types tell a plain number from an invoice number marked with F. Tables cover the plain types.
 * The either-or types share two templates, which take a label prefix, and each caller adds the
 * checks that depend on its own range or spelling.
 */
#include <string>

#include "quorix/bounded_int.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using test_utils::verify;

using Voucher_number = Transaction_number;

struct Text_row {
  char const* label;
  char const* text;
  bool valid;
};

// Text out of range must still construct and give a number that reports itself as not valid. An
// exception here would end the whole run instead of failing one row.
template <typename Number>
void validity_from_utf8(Text_row const& row)
{
  verify(row.label, Number(string_to_u8string(row.text)).is_valid(), row.valid);
}

void plain_numbers()
{
  // The tables try both edges and the values just past them: accounts run from 1 to 99999,
  // vouchers to 99999999, invoices to 9999999.
  static constexpr Text_row accounts[] = {
      {"an0", "-1", false}, {"an1", "1", true}, {"an2", "99999", true}, {"an3", "0", false}, {"an4", "100000", false},
  };
  static constexpr Text_row vouchers[] = {
      {"tn0", "-1", false},       {"tn1", "1", true}, {"tn2", "99999999", true},
      {"tn3", "0", false},        {"tn4", "100000000", false},
  };
  // An F or f in front leaves the range as it is, so F9999999 passes and F10000000 does not. A
  // lone F has no number, and the minus in F-1 is refused.
  static constexpr Text_row invoices[] = {
      {"in0", "-1", false},        {"in1", "1", true},         {"in2", "9999999", true},    {"in3", "0", false},
      {"in4", "10000000", false},  {"in5", "F1", true},        {"in5a", "F-1", false},      {"in6", "F9999999", true},
      {"in7", "F0", false},        {"in8", "F10000000", false}, {"in9", "F", false},        {"in10", "f1", true},
      {"in11", "f9999999", true},  {"in12", "f0", false},      {"in13", "f10000000", false}, {"in14", "f", false},
  };
  for (auto const& row : accounts) validity_from_utf8<Account_number>(row);
  for (auto const& row : vouchers) validity_from_utf8<Voucher_number>(row);
  for (auto const& row : invoices) validity_from_utf8<Invoice_number>(row);

  verify("in15", Invoice_number(std::u8string(u8"F117")).next(), Invoice_number(std::u8string(u8"F118")));
}

// The two either-or columns have the same checks but for a few rows, hence
// the labels in the caller's hands.
template <typename Either>
void either_or(char const* p)
{
  auto const label = [p](char const* number) { return std::string(p) + number; };
  auto const text = [](char const* t) { return Either(std::string(t)); };
  // UTF-8 text is a different argument type from std::string, hence checks 1a and 6a beside 1 and
  // 6.
  auto const utf8 = [](char const* t) { return Either(string_to_u8string(t)); };

  verify(label("1a"), utf8("12345").is_valid(), true);
  verify(label("2"), text("12345").is_regular(), true);
  verify(label("3"), text("12345").is_invoice(), false);
  // get_value gives the bare number without its kind, so 12345 typed without F makes a valid
  // Invoice_number as well. Code that needs the kind must ask is_regular or is_invoice.
  verify(label("4"), Account_number(text("12345").get_value()).is_valid(), true);
  verify(label("5"), text("12345").get_value(), 12345LL);
  verify(label("6"), text("F12345").is_valid(), true);
  verify(label("6a"), utf8("F12345").is_valid(), true);
  verify(label("7"), text("F12345").is_regular(), false);
  verify(label("8"), text("F12345").is_invoice(), true);
  verify(label("9"), Invoice_number(text("12345").get_value()).is_valid(), true);
  verify(label("10"), text("F12345").get_value(), 12345LL);
  verify<std::string>(label("11"), text("12345").to_string(), "12345");
}

template <typename Either>
void either_or_defaults(char const* p)
{
  auto const label = [p](char const* number) { return std::string(p) + number; };
  auto const text = [](char const* t) { return Either(std::string(t)); };

  verify(label("13"), Either().is_valid(), false);
  // A default object is regular but not valid, so is_regular alone does not tell that there is a
  // number.
  verify(label("14"), Either().is_regular(), true);
  verify(label("15"), Account_number(Either().get_value()).is_valid(), false);
  verify(label("16"), Invoice_number(Either().get_value()).is_valid(), false);
  verify(label("17"), text("F").is_valid(), false);
  // A lone F converts without an exception, to an invoice number that is not valid and prints as
  // empty text.
  verify(label("18"), static_cast<Invoice_number>(text("F")).is_valid(), false);
  verify<std::string>(label("19"), static_cast<Invoice_number>(text("F")).to_string(), "");
}

void account_or_invoice_numbers()
{
  using N = Account_or_invoice_number;
  verify("ai0", N().is_valid(), false);
  verify("ai1", N(std::string("12345")).is_valid(), true);
  either_or<N>("ai");
  verify<std::string>("ai12", N(std::string("F1234567")).to_string(), "F1234567");
  either_or_defaults<N>("ai");
  // Six digits exceed the account range, though they would fit a voucher number.
  verify("ai20", N(std::string("123456")).is_valid(), false);
  verify("ai21", N(std::string("F123456789")).is_valid(), false);
}

void voucher_or_invoice_numbers()
{
  using N = Transaction_or_invoice_number;
  verify("ti1", N().is_valid(), false);
  verify("ti1", N(std::string("12345")).is_valid(), true);
  either_or<N>("ti");
  // The lower-case f is accepted and written back as F.
  verify<std::string>("ti12", N(std::u8string(u8"f1234567")).to_string(), "F1234567");
  either_or_defaults<N>("ti");
  // The plain part follows the voucher range and the F part the invoice range, so the longest
  // valid texts have eight digits, or F and seven.
  verify("ti20", N(std::u8string(u8"99999999")).is_valid(), true);
  verify("ti21", N(std::u8string(u8"F9999999")).is_valid(), true);
  verify("ti20", N(std::u8string(u8"100000000")).is_valid(), false);
  verify("ti21", N(std::u8string(u8"F12345678")).is_valid(), false);
}

}  // namespace

namespace testalot {

void testalot_numbers()
{
  plain_numbers();
  account_or_invoice_numbers();
  voucher_or_invoice_numbers();
}

}  // namespace testalot
