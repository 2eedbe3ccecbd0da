// Answers the rules' questions from a script and records what was asked, so
// that a test sees each question's text and buttons and picks the answer.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ravnbok_gui/user_question.hpp"

namespace quorix::test {

struct Asked {
  std::u8string text;
  std::vector<std::u8string> buttons;
  friend bool operator==(Asked const&, Asked const&) = default;
};

class Scripted_questions {
public:
  explicit Scripted_questions(std::deque<int> answers = {}) : answers_(std::move(answers)) {}

  // Each call takes the next answer; past the script it closes the question
  // without a button (0).
  User_question function()
  {
    return [this](std::u8string const& text, std::u8string const& b1, std::u8string const& b2,
                  std::u8string const& b3) {
      asked.push_back({text, {b1, b2, b3}});
      if (answers_.empty()) return 0;
      int const answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
  }

  std::vector<Asked> asked;

private:
  std::deque<int> answers_;
};

}  // namespace quorix::test
