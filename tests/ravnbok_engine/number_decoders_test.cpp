/*
 * Checks the functions that turn text into account, invoice and ERST numbers, and that throw an
 * error quoting the text when no valid number comes out. They are called with both std::string and
 * u8string. Leading blanks and trailing characters are tolerated as the number types do, but a
 * number above the limit is refused. Empty text is an error except for the ERST decoder, which
 * returns an invalid number for it.
 */
#include "ravnbok_engine/number_decoders.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;

TEST(Number_decoders, AccountNumberReadsLikeTheNumberTypeOrThrows)
{
  EXPECT_EQ(decode_account_number(std::string("12")).get_value(), 12);
  // Reading stops at the first character that is not a digit, so "12x" gives 12.
  EXPECT_EQ(decode_account_number(std::string("12x")).get_value(), 12);
  EXPECT_EQ(decode_account_number(u8" 99999").get_value(), 99999);
  EXPECT_THROW_MSG(decode_account_number(std::string("abc")), std::runtime_error,
                   "\"abc\" er ikke et gyldigt kontonummer");
  // 99999 passes above and one more is refused; the text is not cut down to five digits.
  EXPECT_THROW_MSG(decode_account_number(u8"100000"), std::runtime_error, "\"100000\" er ikke et gyldigt kontonummer");
  EXPECT_THROW_MSG(decode_account_number(u8""), std::runtime_error, "\"\" er ikke et gyldigt kontonummer");
}

TEST(Number_decoders, AccountOrInvoiceNumberKeepsItsKindOrThrows)
{
  EXPECT_EQ(decode_account_or_invoice_number(std::string("F12")), Invoice_number(12));
  EXPECT_EQ(decode_account_or_invoice_number(u8"1200"), (Account_number(1200)));
  // The F settles the kind, but 0 is not a valid invoice number, so the decoder throws.
  EXPECT_THROW_MSG(decode_account_or_invoice_number(u8"F0"), std::runtime_error,
                   "\"F0\" er ikke et gyldigt konto- eller fakturanummer");
  EXPECT_THROW_MSG(decode_account_or_invoice_number(std::string("kasse")), std::runtime_error,
                   "\"kasse\" er ikke et gyldigt konto- eller fakturanummer");
}

TEST(Number_decoders, ErstAccountNumberMayBeEmpty)
{
  EXPECT_FALSE(decode_erst_account_number(std::string()).is_valid());
  EXPECT_FALSE(decode_erst_account_number(u8"").is_valid());
  EXPECT_EQ(decode_erst_account_number(u8"9999").get_value(), 9999);
  EXPECT_EQ(decode_erst_account_number(std::string(" 12 x")).get_value(), 12);
  EXPECT_THROW_MSG(decode_erst_account_number(u8"10000"), std::runtime_error,
                   "\"10000\" er ikke et gyldigt ERST-kontonummer");
  // Only truly empty text is let through: a single blank is not empty and holds no digits, so it
  // throws.
  EXPECT_THROW_MSG(decode_erst_account_number(std::string(" ")), std::runtime_error,
                   "\" \" er ikke et gyldigt ERST-kontonummer");
}
