/*
 * Checks that generated ids are well-formed random UUID texts and do not repeat, within many draws
 * or between two threads.
 */
#include "quorix/uuid_generator.hpp"

#include <string>
#include <thread>
#include <unordered_set>

#include <gtest/gtest.h>

namespace {

// Lower-case 8-4-4-4-12 hexadecimal, version 4, RFC 4122 variant.
bool is_random_uuid_text(std::string const& text)
{
  // Must come first, since positions 14 and 19 are read by index below.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool const hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    char const c = text[i];
    if (hyphen_place != (c == '-')) return false;
    if (!hyphen_place && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Position 14 is the version. Position 19 begins with the variant bits 10, which leaves 8, 9, a
  // or b.
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

TEST(UUID_generator, GivesDistinctVersion4TextsOverManyDraws)
{
  std::unordered_set<std::string> seen;
  for (int i = 0; i < 100000; ++i) {
    auto const text = quorix::UUID_generator::generate();
    ASSERT_TRUE(is_random_uuid_text(text)) << text;
    ASSERT_TRUE(seen.insert(text).second) << "repeated " << text;
  }
}

TEST(UUID_generator, WorksFirstInAFreshThreadAndDiffersFromOtherThreads)
{
  std::string here = quorix::UUID_generator::generate();
  std::string there;
  // The join ends the thread before its result is read, so the two never touch the string
  // together.
  std::thread([&there] { there = quorix::UUID_generator::generate(); }).join();
  EXPECT_TRUE(is_random_uuid_text(there)) << there;
  EXPECT_NE(here, there);
}

}  // namespace
