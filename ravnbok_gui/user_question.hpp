// A question put to the user the way the dialogues put it: a text and up to
// three button labels, an empty label giving no button. The answer is the
// number of the button pressed, counted from 1, or 0 when the question was
// closed without one. Rules that must ask take it as a function, so that
// they run, and are tested, without a display.
#pragma once

#include <functional>
#include <string>

namespace quorix {

using User_question = std::function<int(std::u8string const& text, std::u8string const& button1,
                                        std::u8string const& button2, std::u8string const& button3)>;

}  // namespace quorix
