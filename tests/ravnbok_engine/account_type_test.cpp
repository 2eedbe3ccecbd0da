/*
 * Checks the account types against tables: one row per type gives its short code and long Danish
 * name, another its answers from the group predicates. Codes are taken both ways, from type to
 * text and back through decode_account_type, while long names are only checked going out.
 */
#include "ravnbok_engine/account_type.hpp"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

TEST(Account_type, CodesAndNamesReadBack)
{
  struct Case {
    Account_type type;
    std::u8string code;
    std::u8string long_name;
  };
  Case const cases[] = {
      {Account_type::income, u8"i", u8"Indtægt"},
      {Account_type::expense, u8"o", u8"Omkostning"},
      {Account_type::asset, u8"a", u8"Aktiv"},
      {Account_type::liability, u8"p", u8"Passiv"},
      {Account_type::sum_income, u8"si", u8"Sum indtægter"},
      {Account_type::sum_expense, u8"so", u8"Sum omkostninger"},
      {Account_type::sum_asset, u8"sa", u8"Sum aktiver"},
      {Account_type::sum_liability, u8"sp", u8"Sum passiver"},
      {Account_type::sum_control, u8"sk", u8"Sumkontrol"},
      {Account_type::text, u8"t", u8"Tekst"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(c.code));
    EXPECT_EQ(to_u8string(c.type, false), c.code);
    EXPECT_EQ(to_u8string(c.type, true), c.long_name);
    // The std::string form must give the same text as the UTF-8 form, including letters outside
    // ASCII such as the æ in "Indtægt".
    EXPECT_EQ(to_string(c.type, true), u8string_to_string(c.long_name));
    EXPECT_EQ(decode_account_type(c.code), c.type);
  }
}

TEST(Account_type, DecodingIgnoresCaseAndBlanksAndKnowsTheOlderCodes)
{
  EXPECT_EQ(decode_account_type(u8" SI "), Account_type::sum_income);
  // "U" and "Su" are accepted on input only: to_u8string writes these types as "o" and "so".
  EXPECT_EQ(decode_account_type(u8"U"), Account_type::expense);
  EXPECT_EQ(decode_account_type(u8"Su"), Account_type::sum_expense);
  // The message quotes the code after trimming and lowercasing, so " Z " is reported as "z". An
  // empty code is an error too, not a default type.
  EXPECT_THROW_MSG(decode_account_type(u8" Z "), std::runtime_error, "Ukendt kontotype \"z\"");
  EXPECT_THROW_MSG(decode_account_type(u8""), std::runtime_error, "Ukendt kontotype \"\"");
}

TEST(Account_type, GroupsOfEachType)
{
  // Columns: income, expense, asset, liability, sum income, operating,
  // balance sheet, proper, sum, debit, text.
  struct Case {
    Account_type type;
    char const* groups;
  };
  // Sum types and text are neither operating, balance sheet nor proper accounts. Sum control
  // counts as a debit account, like sum expense and sum asset.
  Case const cases[] = {
      {Account_type::income, "10000101000"},      {Account_type::expense, "01000101010"},
      {Account_type::asset, "00100011010"},       {Account_type::liability, "00010011000"},
      {Account_type::sum_income, "00001000100"},  {Account_type::sum_expense, "00000000110"},
      {Account_type::sum_asset, "00000000110"},   {Account_type::sum_liability, "00000000100"},
      {Account_type::sum_control, "00000000110"}, {Account_type::text, "00000000001"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(to_string(c.type, false));
    // The order must follow the columns above, since each answer becomes the digit at its own
    // position: income gives 1 at positions 1, 6 and 8, hence "10000101000".
    bool const found[] = {is_income_account(c.type),        is_expense_account(c.type),    is_asset_account(c.type),
                          is_liability_account(c.type),     is_sum_income_account(c.type), is_operating_account(c.type),
                          is_balance_sheet_account(c.type), is_proper_account(c.type),     is_sum_account(c.type),
                          is_debit_account(c.type),         is_text_account(c.type)};
    std::string groups;
    for (bool f : found) groups += f ? '1' : '0';
    EXPECT_EQ(groups, c.groups);
  }
}
