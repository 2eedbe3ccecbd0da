/*
 * Pins the exact text dump() returns for raw bytes and for strings: the hex column is padded to a
 * fixed width so the quoted characters line up, and empty input gives an empty string.
 */
#include "quorix/dump.hpp"

#include <array>

#include <gtest/gtest.h>

using namespace quorix;

TEST(Dump, OneLinePerSixteenBytesWithTheCharactersAligned)
{
  std::array<std::byte, 3> const short_line{std::byte{0x41}, std::byte{0x00}, std::byte{0x7F}};
  // Three columns a byte make 16 * 3 = 48: nine used here, 39 blank.
  EXPECT_EQ(dump(short_line), " 41 00 7f" + std::string(39, ' ') + " 'A..'");

  std::string const seventeen = "0123456789abcdef\xff";
  EXPECT_EQ(dump(seventeen.data(), seventeen.size()),
            " 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 '0123456789abcdef'\n"
            " ff" + std::string(45, ' ') + " '.'");
  EXPECT_EQ(dump(std::span<std::byte const>()), "");
  EXPECT_EQ(dump(nullptr, 0), "");
}

TEST(Dump, StringsShowEveryByteOfTheirCharacters)
{
  EXPECT_EQ(dump(std::u32string(U"A")), " 41 00 00 00" + std::string(36, ' ') + " 'A...'");
  EXPECT_EQ(dump(std::wstring(L"æ")), " e6 00 00 00" + std::string(36, ' ') + " '....'");
  EXPECT_EQ(dump(std::u8string_view(u8"ø")), " c3 b8" + std::string(42, ' ') + " '..'");
  EXPECT_EQ(dump(std::string()), "");
}
