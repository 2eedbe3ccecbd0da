/*
 * Runs is_valid_filename over names it must accept and names it must refuse, and prints the name
 * when an expectation fails.
 */
#include "ravnbok_engine/valid_filename.hpp"

#include <gtest/gtest.h>

using namespace quorix;

TEST(IsValidFilename, LettersDigitsDanishLettersAndTheListedSpecialsOnly)
{
  // The empty name and ".." pass, so a caller that needs a usable file name has to refuse those
  // itself.
  for (std::u8string_view name : {u8"", u8"Faktura 12 (kopi).pdf", u8"Æbler og Øl på Ålborg.png",
                                  u8" !#$%&'()+,-.;=@[]_`{}", u8"..", u8"日本.pdf"})
    EXPECT_TRUE(is_valid_filename(name)) << std::string(name.begin(), name.end());
  for (std::u8string_view name : {u8"a:b", u8"mappe/a.pdf", u8"a\\b", u8"hvad?", u8"a*b", u8"\"x\"", u8"a<b>",
                                  u8"a|b", u8"a^b", u8"a~b", u8"tab\there", u8"ny\nlinje", u8"del\x7f"})
    EXPECT_FALSE(is_valid_filename(name)) << std::string(name.begin(), name.end());
  EXPECT_FALSE(is_valid_filename(std::u8string{u8'a', char8_t(0xE6), u8'b'}));  // not UTF-8
}
