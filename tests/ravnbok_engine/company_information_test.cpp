/*
 * Checks that company settings, kept as text under keys, give a usable payment term and survive
 * being written to a stream and read back.
 */
#include "ravnbok_engine/company_information.hpp"

#include <sstream>

#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

std::u8string repeated(std::u8string const& letter, int times)
{
  std::u8string text;
  for (int i = 0; i < times; ++i) text += letter;
  return text;
}

}  // namespace

TEST(Company_information, payment_term)
{
  Company_information info;
  EXPECT_EQ(info.get_respite_days().get_value(), 14);
  // Writing through the key skips the setter's check, so the getter has to fall back to 14 for
  // text, 400 and a negative number alike.
  for (std::u8string const stored : {u8"otte", u8"400", u8"-1"}) {
    info[Company_information::respite_days_key] = stored;
    EXPECT_EQ(info.get_respite_days().get_value(), 14);
  }
  info.set_respite_days(u8"0");
  EXPECT_EQ(info[Company_information::respite_days_key], u8"0");
  EXPECT_EQ(info.get_respite_days().get_value(), 0);
  EXPECT_THROW_MSG(info.set_respite_days(u8"400"), std::runtime_error,
                   "\"400\" er ikke en gyldig værdi for betalingsfrist");
  // The refused "400" must not replace the "0" already stored.
  EXPECT_EQ(info[Company_information::respite_days_key], u8"0");
}

TEST(Company_information, file_round_trip)
{
  Company_information info;
  info[Company_information::official_name_key] = u8"\"Ravn & Søn\"; Ærøskøbing";
  // This is a backslash and an n, two characters, not a line break.
  info[Company_information::greeting_key] = u8"Med venlig hilsen\\nRavn";
  info[Company_information::address_key] = repeated(u8"å", 256);
  info[Company_information::use_fik_key] = u8"x";
  info.set_respite_days(u8"30");

  std::ostringstream out;
  out << info;
  EXPECT_EQ(out.str().substr(0, out.str().find('\n') + 1), "\"brug-fik\";\"x\"\n");
  Company_information read;
  std::istringstream in(out.str());
  in >> read;
  EXPECT_EQ(read, info);
}
