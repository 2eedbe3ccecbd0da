/*
 * Checks how user_error_text turns exceptions of different types into the text shown to the user.
 * Each case pairs an exception with the expected opening, and the loop also requires the text to
 * end with what(), so the library's own detail survives behind the Danish sentence.
 */
#include "ravnbok_gui_base/user_error_text.hpp"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"

using namespace quorix;

// "bad_function_call" and "(No such file or directory)" stood alone in
// alerts; the program's own Danish refusals stand as they are.
TEST(User_error_text, LibraryTextsFollowADanishSentence)
{
  std::filesystem::filesystem_error const missing("cannot open", "/hjem/bo/bilag.pdf",
                                                  std::make_error_code(std::errc::no_such_file_or_directory));
  struct Case {
    // A reference keeps the dynamic type, which a copy would slice away; brace initialisation
    // keeps the temporaries alive as long as the array.
    std::exception const& error;
    std::u8string begins;
  };
  Case const cases[] = {
      {std::runtime_error("Regnskabet er skrivebeskyttet"), u8"Regnskabet er skrivebeskyttet"},
      {std::invalid_argument("Ugyldigt beløb"), u8"Ugyldigt beløb"},
      {missing, u8"Filen eller folderen \"/hjem/bo/bilag.pdf\" kunne ikke bruges:\n"},
      {std::system_error(std::make_error_code(std::errc::io_error)), u8"Der opstod en fejl i systemet:\n"},
      {std::bad_function_call(), u8"Der opstod en uventet fejl i programmet:\nbad_function_call"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.error.what());
    auto const text = user_error_text(c.error);
    EXPECT_TRUE(text.starts_with(c.begins)) << u8string_to_string(text);
    EXPECT_TRUE(text.ends_with(string_to_u8string(c.error.what())));
  }
}
