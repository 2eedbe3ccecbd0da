#include "ravnbok_gui_base/wrapped_text.hpp"

#include <gtest/gtest.h>

using namespace quorix;

// A restore's message once ran off the right of its box; a long path still
// may, but the words around it wrap.
TEST(Wrapped_text, LinesBreakAtBlanksAndALongWordKeepsItsOwnLine)
{
  auto const characters = [](std::string_view line) { return static_cast<int>(line.size()); };
  struct Case {
    std::string_view text;
    std::string_view wrapped;
  };
  constexpr Case cases[] = {
      {"", ""},
      {"kort ord", "kort ord"},
      {"en to tre fire fem", "en to tre\nfire fem"},
      {"en to tre fire\nfem seks syv otte\n", "en to tre\nfire\nfem seks\nsyv otte\n"},
      {"Filen /hjem/bo/sikkerhedskopi.ravbak kan ikke læses", "Filen\n/hjem/bo/sikkerhedskopi.ravbak\nkan ikke\nlæses"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrapped_text(c.text, 9, characters), c.wrapped);
  }
}
