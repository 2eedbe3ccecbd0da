/*
 * Holds the hand-written recognizer of date texts against the one built on regular expressions,
 * which serves as the reference. A table first fixes the form number of chosen texts, 0 meaning no
 * form, and then random texts widen the comparison. Both tests use the same helper.
 */
#include "quorix/date_forms.hpp"

#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace quorix;

namespace {

// The hand-written reader must accept exactly what the regular expressions
// accept, with the same form and the same parts.
void expect_same_answer(std::string const& text)
{
  // Parts are compared for refused texts too, so both readers must leave the same parts behind at
  // form 0.
  auto const hand = date_forms::recognize(text);
  auto const reference = date_forms::recognize_by_regex(text);
  ASSERT_EQ(hand.form, reference.form) << '"' << text << '"';
  for (std::size_t i = 0; i < hand.part.size(); ++i)
    ASSERT_EQ(hand.part[i], reference.part[i]) << '"' << text << "\" part " << i;
}

}  // namespace

TEST(DateForms, HandReaderAgreesWithTheRegularExpressions)
{
  struct Case {
    char const* text;
    int form;
  };
  // Eight digits give form 4 whether the year comes first or last, so the form alone does not
  // settle the order.
  constexpr Case cases[] = {
      {"2019-06-07", 1}, {"2019-6-07", 0}, {"2019-06-07 ", 0}, {"2019/06/07", 0}, {"02019-06-07", 0},
      {"7-6-19", 2}, {"7 6 19", 2}, {"7  6  19", 2}, {"7/6 19", 2}, {"7 / 6 . 19", 2}, {"7/6.19", 2},
      {"7/6/19", 0}, {"7//6 19", 0}, {"7 -- 6 19", 0}, {"76 19", 0}, {"7-619", 0}, {"7-6-1", 0}, {"7-6-199", 0},
      {"7/6 2019", 3}, {"07.06.2019", 3}, {"7 /     06 2019", 3}, {"07/06/2019", 0}, {"007.06.2019", 0},
      {"7.006.2019", 0}, {"7.6.20190", 0},
      {"20190607", 4}, {"07062019", 4}, {"0706201", 0}, {"070620190", 0},
      {"070619", 5}, {"07061", 0},
      {"7jun19", 6}, {"07  jun  19", 6}, {"7 JUN 19", 6}, {"7. jun 19", 0}, {"7 juni 19", 0}, {"7 ju 19", 0},
      {"7. juni 2019", 7}, {"7.juni 2019", 7}, {"7 september 2019", 7}, {"7 septembers 2019", 0}, {"7 jun 2019", 7},
      {"7 .juni 2019", 0}, {"7..juni 2019", 0}, {"7. jun. 2019", 0}, {"7 jü 2019", 0}, {"7 sept 2019", 7},
      {"", 0}, {" ", 0}, {"7", 0}, {"-", 0}, {"x7 jun 19", 0}, {"7 jun 19x", 0}, {"7\tjun 19", 0},
      {"1e5", 0}, {"٧/٦ ٢٠١٩", 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(date_forms::recognize(c.text).form, c.form);
    expect_same_answer(c.text);
  }
  // The NUL is put in afterwards, because a string made from a literal would end at it.
  std::string with_nul("7-6-19");
  with_nul[1] = '\0';
  expect_same_answer(with_nul);
}

TEST(DateForms, HandReaderAgreesOnRandomPiecesOfDates)
{
  // Texts glued from the pieces the forms are made of, so that near misses
  // of every form come up often.
  constexpr char const* pieces[] = {"7", "07", "2019", "19", "123", "-", ".", "/", " ", "  ", "jun", "juni",
                                    "september", "sept", "x", "JaN", "06", "0607", "12345678", "\t", "æ"};
  // The fixed seed gives the same 20000 texts in every run.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // Glues one to six pieces.
    for (auto n = 1 + random() % 6; n > 0; --n) text += pieces[random() % std::size(pieces)];
    expect_same_answer(text);
    // A failed ASSERT leaves only the helper, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}
