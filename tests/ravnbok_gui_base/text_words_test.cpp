#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support_gui/gui_test.hpp"

// After GoogleTest: X11's macros would break it.
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "ravnbok_gui_base/text_words.hpp"

using namespace quorix;

namespace quorix {

void PrintTo(Text_span const& span, std::ostream* out) { *out << "[" << span.start << ", " << span.end << ")"; }

}  // namespace quorix

namespace {

// Each word at the start, in the middle and at the end of a line.
constexpr char const* three_lines = "Købmand Århus ærø\nÅrhus ærø Købmand\nærø Købmand Århus";

struct Word_case {
  int line;
  std::string_view word;
};
constexpr Word_case word_cases[] = {
    {0, "Købmand"}, {0, "Århus"}, {0, "ærø"},     {1, "Århus"}, {1, "ærø"},
    {1, "Købmand"}, {2, "ærø"},   {2, "Købmand"}, {2, "Århus"},
};

// The word's place in the text: bytes from its start.
Text_span place_of(std::string_view text, Word_case const& c)
{
  std::size_t line_start = 0;
  for (int line = 0; line < c.line; ++line) line_start = text.find('\n', line_start) + 1;
  auto const start = static_cast<int>(text.find(c.word, line_start));
  return {start, start + static_cast<int>(c.word.size())};
}

std::string selected(Fl_Text_Buffer& buffer)
{
  std::unique_ptr<char, decltype(&std::free)> const text(buffer.selection_text(), &std::free);
  return text.get();
}

TEST(Word_at, EveryCharacterOfADanishWordTakesTheWholeWordWhereverItStandsInItsLine)
{
  Fl_Text_Buffer buffer;
  buffer.text(three_lines);
  for (auto const& c : word_cases) {
    SCOPED_TRACE(std::to_string(c.line) + " " + std::string(c.word));
    auto const word = place_of(three_lines, c);
    for (int at = word.start; at < word.end; at = buffer.next_char(at)) EXPECT_EQ(word_at(buffer, at), word) << at;
    // Past a line's last word, as a click to the right of it.
    if (buffer.char_at(word.end) == '\n' || word.end == buffer.length()) {
      EXPECT_EQ(word_at(buffer, word.end), word);
    }
  }
}

TEST(Word_at, ASignOrABlankIsTakenAloneAndAnEmptyLineGivesNothing)
{
  // The first "é" is spelt as "e" and a combining accent; U+00A0 is a
  // no-break space.
  std::string const text = "Cafe\xCC\x81 – über\xC2\xA0"
                           "2024_rå, naïve café\n\nfin.";
  Fl_Text_Buffer buffer;
  buffer.text(text.c_str());
  auto const at = [&](std::string_view part) { return static_cast<int>(text.find(part)); };
  struct Case {
    int position;
    std::string_view taken;
  };
  Case const cases[] = {
      {at("\xCC\x81"), "Cafe\xCC\x81"},
      {at("–"), "–"},
      {at("–") - 1, " "},
      {at("ü"), "über"},
      {at("\xC2\xA0"), "\xC2\xA0"},
      {at("_"), "2024_rå"},
      {at(","), ","},
      {at("ï"), "naïve"},
      {at("é"), "café"},
      {at("\n\n") + 1, ""},
      {at("."), "."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.position);
    auto const word = word_at(buffer, c.position);
    EXPECT_EQ(text.substr(word.start, word.end - word.start), c.taken);
  }
}

// A blank a display wraps a line at is that line's end as shown: a double
// click right of the line's last word took the blank.
TEST(Word_at, ABlankTheDisplayWrapsALineAtTakesTheWordBefore)
{
  std::string const text = "Købmand Århus  ærø";
  Fl_Text_Buffer buffer;
  buffer.text(text.c_str());
  auto const at = [&](std::string_view part) { return static_cast<int>(text.find(part)); };
  EXPECT_EQ(word_at(buffer, at(" Århus"), true), (Text_span{0, at(" Århus")}));
  EXPECT_EQ(word_at(buffer, at(" Århus"), false), (Text_span{at(" Århus"), at("Århus")}));
  // After another blank, as at the end of a line, still the word before.
  EXPECT_EQ(word_at(buffer, at("  ") + 1, true), (Text_span{at("Århus"), at("  ")}));
  // Not from a line shown above: the line as shown starts at the blank.
  EXPECT_EQ(word_at(buffer, at("  ") + 1, true, at("  ")), (Text_span{at("  ") + 1, at("  ") + 1}));
}

// Lines that end in a full stop, a bracket or an amount's "kr.": right of
// them a double click took nothing. The last word before the signs is
// taken; only a line without a word gives nothing, and a click on a sign
// inside a line still takes the sign alone.
constexpr char const* signed_lines =
    "Alle rettigheder forbeholdes.\n(kontant)\nBeløb 1.250,00 kr.\n-----------\n\nfin. ";

struct Line_end_case {
  std::string_view line;
  std::string_view taken;
};
constexpr Line_end_case line_end_cases[] = {
    {"Alle rettigheder forbeholdes.", "forbeholdes"},
    {"(kontant)", "kontant"},
    {"Beløb 1.250,00 kr.", "kr"},
    {"-----------", ""},
    {"", ""},
    {"fin. ", "fin"},
};

TEST(Word_at, RightOfALineEndingInSignsTheLastWordBeforeThemIsTaken)
{
  std::string const text = signed_lines;
  Fl_Text_Buffer buffer;
  buffer.text(text.c_str());
  std::size_t line_start = 0;
  for (auto const& c : line_end_cases) {
    SCOPED_TRACE(std::string(c.line));
    ASSERT_EQ(text.substr(line_start, c.line.size()), c.line);
    int const end = static_cast<int>(line_start + c.line.size());
    auto const word = word_at(buffer, end);
    EXPECT_EQ(text.substr(word.start, word.end - word.start), c.taken);
    if (c.taken.empty()) {
      EXPECT_EQ(word, (Text_span{end, end}));
    }
    line_start = end + 1;
  }
  auto const on = [&](std::string_view part) {
    auto const word = word_at(buffer, static_cast<int>(text.find(part)));
    return text.substr(word.start, word.end - word.start);
  };
  EXPECT_EQ(on(". "), ".");
  EXPECT_EQ(on("(kontant"), "(");
  EXPECT_EQ(on(",00"), ",");
}

// FLTK's decoding read as many bytes as a text's last character announced,
// past the text's end when it ends inside one: what a double click took
// there hung on whatever lay past the end.
TEST(Word_at, ATextEndingInsideACharacterIsReadOnlyToItsEnd)
{
  struct Case {
    char const* name;
    std::string end;
    // Bytes that would complete the character as a sign, no letter.
    std::string completing;
  };
  Case const cases[] = {
      {"1 of 2", "\xC3", "\x97"},           // ×
      {"1 of 3", "\xE2", "\x80\x93"},       // –
      {"2 of 3", "\xE2\x82", "\xAC"},       // €
      {"1 of 4", "\xF0", "\x9F\x98\x80"},   // 😀
      {"2 of 4", "\xF0\x9F", "\x98\x80"},   // 😀
      {"3 of 4", "\xF0\x9F\x98", "\x80"},   // 😀
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const text = "Købmand ærø" + c.end;
    // The buffer's text ends where the bytes past it begin, so that reading
    // on from its last character reads them.
    auto const with_past = [&](std::string const& past) {
      auto buffer = std::make_unique<Fl_Text_Buffer>();
      buffer->text((text + past).c_str());
      buffer->remove(static_cast<int>(text.size()), static_cast<int>(text.size() + past.size()));
      return buffer;
    };
    auto const completed = with_past(c.completing);
    auto const blanks = with_past(std::string(c.completing.size(), ' '));
    ASSERT_EQ(completed->length(), static_cast<int>(text.size()));
    for (int at = 0; at <= completed->length(); ++at) {
      auto const word = word_at(*completed, at);
      EXPECT_EQ(word, word_at(*blanks, at)) << at;
      EXPECT_LE(word.end, completed->length()) << at;
    }
  }
}

// Real clicks through the X server, as FLTK counts a double click.
template <typename Text>
class Whole_words_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    window = &make_window<Fl_Window>(420, 140, "Ord");
    text = new Whole_word_text<Text>(10, 10, 400, 120);
    window->end();
    text->textsize(14);
    text->buffer(&buffer);
    show(*window);
  }
  void TearDown() override
  {
    text->buffer(nullptr);
    Gui_test::TearDown();
  }

  // xdotool's step to the middle of the character at the position, or to
  // the height given instead.
  std::string pointer_to(int position, int height = -1) const
  {
    int x = 0;
    int y = 0;
    EXPECT_TRUE(text->position_to_xy(position, &x, &y));
    int next_x = x;
    int next_y = y;
    if (text->position_to_xy(buffer.next_char(position), &next_x, &next_y) == 0 || next_y != y) next_x = x + 6;
    return "mousemove --window " + std::to_string(fl_xid(window)) + " " + std::to_string((x + next_x) / 2) + " " +
           std::to_string(height < 0 ? y + text->textsize() / 2 : height) + " ";
  }
  // The same from a corner of the window first: a click there is no
  // second click of one before.
  std::string click_at(int position) const
  {
    return "mousemove --window " + std::to_string(fl_xid(window)) + " 1 1 " + pointer_to(position);
  }

  Fl_Window* window = nullptr;
  Whole_word_text<Text>* text = nullptr;
  Fl_Text_Buffer buffer;
};

using Text_widgets = ::testing::Types<Fl_Text_Display, Fl_Text_Editor>;
TYPED_TEST_SUITE(Whole_words_test, Text_widgets);

// FLTK 1.3 ended a word at every byte outside ASCII's letters: a double
// click on "Købmand" took "bmand".
TYPED_TEST(Whole_words_test, ADoubleClickTakesTheWholeDanishWord)
{
  this->buffer.text(three_lines);
  for (auto const& c : word_cases) {
    SCOPED_TRACE(std::to_string(c.line) + " " + std::string(c.word));
    auto const word = place_of(three_lines, c);
    // On its first letter and on its last.
    for (int const on : {word.start, this->buffer.prev_char(word.end)}) {
      ASSERT_TRUE(this->send_mouse(this->click_at(on) + "click --repeat 2 --delay 60 1", 2));
      EXPECT_EQ(selected(this->buffer), c.word) << on;
      EXPECT_EQ(this->text->insert_position(), word.end);
    }
  }
}

// Right of a line's last word a double click takes that word, also where
// the display wraps the line: there it took the blank the line wraps at.
TYPED_TEST(Whole_words_test, ADoubleClickRightOfALinesLastWordTakesThatWordAlsoWhereTheLineWraps)
{
  std::string text;
  for (int i = 0; i < 6; ++i) text += "Købmand Århus ærø ";
  text += "Købmand\nÅrhus ærø";
  this->text->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
  this->buffer.text(text.c_str());
  this->pump();
  auto const y_of = [&](int position) {
    int x = 0;
    int y = 0;
    EXPECT_TRUE(this->text->position_to_xy(position, &x, &y)) << position;
    return y;
  };
  // The words that end lines as shown: each before a line end, and each
  // before one drawn lower.
  std::vector<Text_span> last_words;
  int const length = static_cast<int>(text.size());
  for (int at = 0, start = 0; at <= length; ++at) {
    if (at < length && text[at] != ' ' && text[at] != '\n') continue;
    if (at == length || text[at] == '\n' || y_of(at + 1) > y_of(start)) last_words.push_back({start, at});
    start = at + 1;
  }
  ASSERT_GT(last_words.size(), 2u) << "no line wraps";
  auto const xid = std::to_string(fl_xid(this->window));
  for (auto const& last : last_words) {
    auto const expected = text.substr(last.start, last.end - last.start);
    SCOPED_TRACE(expected + " at " + std::to_string(last.start));
    // Near the right edge, the height of the word.
    std::string const right_of = std::to_string(this->text->x() + this->text->w() - 12) + " " +
                                 std::to_string(y_of(last.start) + this->text->textsize() / 2);
    ASSERT_TRUE(this->send_mouse("mousemove --window " + xid + " 1 1 mousemove --window " + xid + " " + right_of +
                                     " click --repeat 2 --delay 60 1",
                                 2));
    EXPECT_EQ(selected(this->buffer), expected);
    EXPECT_EQ(this->text->insert_position(), last.end);
  }
}

// Right of a line that ends in a full stop, a bracket or "kr." the double
// click took nothing.
TYPED_TEST(Whole_words_test, ADoubleClickRightOfALineEndingInSignsTakesItsLastWord)
{
  std::string const text = signed_lines;
  this->buffer.text(text.c_str());
  this->pump();
  auto const xid = std::to_string(fl_xid(this->window));
  std::size_t line_start = 0;
  for (auto const& c : line_end_cases) {
    SCOPED_TRACE(std::string(c.line));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(this->text->position_to_xy(static_cast<int>(line_start), &x, &y));
    line_start += c.line.size() + 1;
    this->buffer.unselect();
    std::string const right_of =
        std::to_string(this->text->x() + this->text->w() - 12) + " " + std::to_string(y + this->text->textsize() / 2);
    ASSERT_TRUE(this->send_mouse("mousemove --window " + xid + " 1 1 mousemove --window " + xid + " " + right_of +
                                     " click --repeat 2 --delay 60 1",
                                 2));
    EXPECT_EQ(selected(this->buffer), c.taken);
  }
}

// Held after a double click, the pointer takes whole words on either side
// of the first one.
TYPED_TEST(Whole_words_test, ADragAfterADoubleClickGoesByWholeWords)
{
  this->buffer.text(three_lines);
  auto& buffer = this->buffer;
  auto const start_of = [&](int line, std::string_view word) { return place_of(three_lines, {line, word}).start; };
  ASSERT_TRUE(this->send_mouse(this->click_at(start_of(0, "Århus") + 2) + "click 1 mousedown 1", 1));
  ASSERT_TRUE(this->run_until([] { return Fl::event_state(FL_BUTTON1) != 0; }));
  EXPECT_EQ(selected(buffer), "Århus");
  struct Step {
    int position;
    std::string_view selection;
  };
  Step const steps[] = {
      {start_of(0, "ærø") + 2, "Århus ærø"},
      {start_of(0, "Købmand") + 1, "Købmand Århus"},
      {start_of(1, "ærø") + 2, "Århus ærø\nÅrhus ærø"},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(std::string(step.selection));
    auto const before = selected(buffer);
    ASSERT_TRUE(this->send_mouse(this->pointer_to(step.position), 0));
    ASSERT_TRUE(this->run_until([&] { return selected(buffer) != before; }));
    EXPECT_EQ(selected(buffer), step.selection);
  }
  ASSERT_TRUE(this->send_mouse("mouseup 1", 1));
  EXPECT_EQ(selected(buffer), "Århus ærø\nÅrhus ærø");
  EXPECT_EQ(this->text->insert_position(), place_of(three_lines, {1, "ærø"}).end);
}

// A drag by words right of a line ending in signs takes the signs too, as
// before a double click there took the line's last word.
TYPED_TEST(Whole_words_test, ADragByWordsRightOfALineTakesItToItsEndSignsIncluded)
{
  std::string const text = signed_lines;
  this->buffer.text(text.c_str());
  auto& buffer = this->buffer;
  int const at = static_cast<int>(text.find("rettigheder"));
  ASSERT_TRUE(this->send_mouse(this->click_at(at + 2) + "click 1 mousedown 1", 1));
  ASSERT_TRUE(this->run_until([] { return Fl::event_state(FL_BUTTON1) != 0; }));
  EXPECT_EQ(selected(buffer), "rettigheder");
  int x = 0;
  int y = 0;
  ASSERT_TRUE(this->text->position_to_xy(at, &x, &y));
  ASSERT_TRUE(this->send_mouse("mousemove --window " + std::to_string(fl_xid(this->window)) + " " +
                                   std::to_string(this->text->x() + this->text->w() - 12) + " " +
                                   std::to_string(y + this->text->textsize() / 2),
                               0));
  ASSERT_TRUE(this->run_until([&] { return selected(buffer) != "rettigheder"; }));
  EXPECT_EQ(selected(buffer), "rettigheder forbeholdes.");
  ASSERT_TRUE(this->send_mouse("mouseup 1", 1));
  EXPECT_EQ(selected(buffer), "rettigheder forbeholdes.");
}

// Below the text the drag scrolls by FLTK's timer, and each step still
// ends at a whole word: FLTK's own steps ended it at its own words.
TYPED_TEST(Whole_words_test, ADragByWordsThatScrollsEndsAtWholeWords)
{
  std::string text;
  for (int line = 0; line < 40; ++line) text += "Århus Købmand ærø\n";
  this->buffer.text(text.c_str());
  auto& buffer = this->buffer;
  ASSERT_TRUE(this->send_mouse(this->click_at(0) + "click 1 mousedown 1", 1));
  ASSERT_TRUE(this->run_until([] { return Fl::event_state(FL_BUTTON1) != 0; }));
  EXPECT_EQ(selected(buffer), "Århus");
  // Under the text, below the "ø" of "Købmand".
  int const line_length = static_cast<int>(text.find('\n')) + 1;
  int const below = this->text->y() + this->text->h() + 5;
  ASSERT_TRUE(this->send_mouse(this->pointer_to(static_cast<int>(text.find("ø")), below), 0));
  auto const scrolled_by = [&](int lines) {
    int ignored_x = 0;
    int ignored_y = 0;
    return this->text->position_to_xy(lines * line_length, &ignored_x, &ignored_y) == 0;
  };
  ASSERT_TRUE(this->run_until([&] { return scrolled_by(3); }));
  auto const taken = selected(buffer);
  EXPECT_TRUE(taken.starts_with("Århus Købmand ærø\n")) << taken;
  EXPECT_TRUE(taken.ends_with("\nÅrhus Købmand")) << taken;
  ASSERT_TRUE(this->send_mouse("mouseup 1", 1));
  EXPECT_TRUE(selected(buffer).ends_with("\nÅrhus Købmand"));
}

}  // namespace
