/*
 * Checks that paths made from UTF-8 text keep their exact bytes, and that a UTF-8 string joins
 * onto a path as one further element.
 */
#include "quorix/u8path.hpp"

#include <gtest/gtest.h>

using namespace quorix;

TEST(U8path, KeepsTheBytes)
{
  std::u8string const name = u8"bilag/kvittering æøå.pdf";
  auto const path = u8path(name);
  EXPECT_EQ(path.native(), std::string(reinterpret_cast<char const*>(name.data()), name.size()));
  EXPECT_EQ(u8path(std::string_view("bilag/kvittering æøå.pdf")), path);
}

TEST(U8path, JoinAddsOneElement)
{
  auto const joined = std::filesystem::path("/tmp/mappe") / std::u8string(u8"æøå.pdf");
  EXPECT_EQ(joined.native(), "/tmp/mappe/æøå.pdf");
}
