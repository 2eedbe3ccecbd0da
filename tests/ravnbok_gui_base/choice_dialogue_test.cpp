/*
 * Tests the box that shows a text with an icon and up to three buttons, both built directly and
 * through user_choice, message and alert. Boxes built directly are inspected for layout and
 * contents. The functions return only when their box has closed, so there a handler given to
 * when_shown beforehand does the checking and closes the box; a flag set in the handler proves
 * that it ran. Expected sizes are worked out from look_and_feel and measured text, not written as
 * pixels.
 */
#include "ravnbok_gui_base/choice_dialogue.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

using Choice_test = test_support::Gui_test;

// A missing widget and a widget without a label both give "", so callers can compare without
// testing for null.
std::string label_of(Fl_Widget const* widget) { return widget && widget->label() ? widget->label() : ""; }

// The text a box shows, in its label or its display.
std::string shown_text(Choice_dialogue const& box)
{
  if (box.text_widget()) return label_of(box.text_widget());
  // Fl_Text_Buffer::text() returns a copy allocated with malloc, which the caller must release;
  // hence the std::string made before the free.
  char* const text = box.display()->buffer()->text();
  std::string const result(text);
  std::free(text);
  return result;
}

int text_width(std::string const& text)
{
  // fl_measure uses the font selected last, so the selection must come first. The starting width
  // of 0 means no wrapping, and the last argument 0 makes "@" count as an ordinary character.
  look_and_feel.font_select();
  int w = 0, h = 0;
  fl_measure(text.c_str(), w, h, 0);
  return w;
}

}  // namespace

TEST_F(Choice_test, ThreeButtonsStandRightToLeftAndEnterChoosesTheFirst)
{
  // Starts at -1 so that the 0 found after construction must have been written by the box: until a
  // button is chosen, the answer is none.
  int result = -1;
  auto& box = make_window<Choice_dialogue>(u8"Ravnbok", u8"Skal kladden gemmes?", u8"Ja", u8"Nej", u8"Afbryd", &result,
                                           u8"?", look_and_feel.colours.information, -1);
  box.end();
  EXPECT_EQ(result, 0);
  show(box);
  screenshot(box, "choice");
  auto* const yes = box.first_button();
  auto* const no = box.second_button();
  auto* const cancel = box.third_button();
  ASSERT_TRUE(yes && no && cancel);
  EXPECT_EQ(label_of(yes), "Ja");
  EXPECT_EQ(label_of(no), "Nej");
  EXPECT_EQ(label_of(cancel), "Afbryd");
  EXPECT_LT(cancel->x(), no->x());
  EXPECT_LT(no->x(), yes->x());
  // The first button is the rightmost and ends one margin and one spacing short of the window's
  // edge; the others follow to its left.
  EXPECT_EQ(yes->x() + yes->w(), box.w() - look_and_feel.margin_x - look_and_feel.spacing_x);
  EXPECT_EQ(Fl::focus(), yes);
  EXPECT_EQ(label_of(box.icon_widget()), "?");
  EXPECT_EQ(box.icon_widget()->color(), static_cast<Fl_Color>(look_and_feel.colours.information.background));
  EXPECT_GE(box.w(), look_and_feel.choice_min_width);
  press_return(box);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(box.shown());
}

TEST_F(Choice_test, UserChoiceAnswersWithTheButtonsNumberOrZero)
{
  struct Case {
    char const* name;
    std::function<void(Choice_dialogue&)> act;
    int expected;
  };
  // The answers count the buttons from 1, leaving 0 for a box closed without a choice.
  // do_callback() is what FLTK calls on a window when its close box is clicked.
  Case const cases[] = {
      {"Enter", [](Choice_dialogue& box) { press_return(box); }, 1},
      {"second button", [](Choice_dialogue& box) { click(*box.second_button()); }, 2},
      {"third button", [](Choice_dialogue& box) { click(*box.third_button()); }, 3},
      {"Escape", [](Choice_dialogue& box) { press_escape(box); }, 0},
      {"close box", [](Choice_dialogue& box) { box.do_callback(); }, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this flag a box that never appeared would go unnoticed, since the text is checked
    // only inside the handler.
    bool seen = false;
    when_shown("Ravnbok", [&](Fl_Window& window) {
      auto& box = dynamic_cast<Choice_dialogue&>(window);
      seen = shown_text(box) == "Slet kontoen?";
      c.act(box);
    });
    EXPECT_EQ(user_choice(u8"Slet kontoen?", u8"Ja", u8"Nej", u8"Afbryd"), c.expected);
    EXPECT_TRUE(seen);
  }
}

TEST_F(Choice_test, KillFlagSetShowsNothingAndTimeOutAnswersZero)
{
  // Set before the calls, so no box may come up at all. No handler is registered here that could
  // close one. The alert takes a function in place of the atomic flag.
  std::atomic<bool> const killed{true};
  EXPECT_EQ(user_choice(u8"Spørgsmål", u8"Ja", u8"Nej", u8"", -1, &killed), 0);
  message(u8"Ravnbok", u8"Besked", -1, &killed);
  alert(u8"Ravnbok", u8"Advarsel", -1, [] { return true; });
  EXPECT_EQ(shown_window("Ravnbok"), nullptr);

  auto const start = std::chrono::steady_clock::now();
  // The limit is in seconds. The check below accepts 250 ms for the 300 asked, so a timer firing
  // slightly early does not fail the test, but a box that returns at once does.
  EXPECT_EQ(user_choice(u8"Spørgsmål", u8"Ja", u8"Nej", u8"", 0.3), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(Choice_test, MessageAndAlertHaveTheirIconButtonAndColours)
{
  struct Case {
    char const* name;
    std::function<void()> show_box;
    std::string icon, button;
    Colour_set colours;
  };
  Case const cases[] = {
      {"message", [] { message(u8"Ravnbok - besked", u8"Kladden er gemt"); }, "i", "OK",
       look_and_feel.colours.information},
      {"alert", [] { alert(u8"Ravnbok - besked", u8"Filen findes ikke"); }, "!", "Luk", look_and_feel.colours.warning},
      {"alert of an exception",
       [] { alert(u8"Ravnbok - besked", std::runtime_error("Filen findes ikke")); }, "!", "Luk",
       look_and_feel.colours.warning},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Set only after the expectations in the handler have been reached; otherwise a box with
    // another title would let the case pass unchecked.
    bool checked = false;
    when_shown("Ravnbok - besked", [&](Fl_Window& window) {
      auto& box = dynamic_cast<Choice_dialogue&>(window);
      screenshot(box, c.name);
      EXPECT_EQ(label_of(box.icon_widget()), c.icon);
      EXPECT_EQ(box.icon_widget()->color(), static_cast<Fl_Color>(c.colours.background));
      EXPECT_EQ(box.icon_widget()->labelcolor(), static_cast<Fl_Color>(c.colours.foreground));
      EXPECT_EQ(label_of(box.first_button()), c.button);
      EXPECT_EQ(box.second_button(), nullptr);
      EXPECT_EQ(box.third_button(), nullptr);
      checked = true;
      press_return(box);
    });
    c.show_box();
    EXPECT_TRUE(checked);
  }
}

TEST_F(Choice_test, TextTooBigForTheLargestAreaScrolls)
{
  // The largest area is 14 lines of 57 times "m". This text is one line too high, wide_line is one
  // letter too wide and has no space to break at, and fits fills the area exactly.
  std::u8string const fifteen_lines = u8"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15";
  std::u8string const wide_line(58, u8'm');
  std::u8string const fits = std::u8string(57, u8'm') + u8"\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14";
  // The width includes room for two characters beyond the 57 letters.
  int const largest_w = text_width(std::string(57, 'm')) + look_and_feel.number_chars_to_pixel_width(2);
  int const largest_h = 14 * look_and_feel.font_height;
  struct Case {
    std::u8string text;
    bool scrolls;
  };
  Case const cases[] = {{fifteen_lines, true}, {wide_line, true}, {fits, false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(as_string_view(c.text));
    auto& box = make_window<Choice_dialogue>(u8"Ravnbok", c.text, u8"OK", u8"", u8"", nullptr, u8"i",
                                             look_and_feel.colours.information, -1);
    box.end();
    // Just one of the two widgets exists in a box: the display when the text scrolls, the plain
    // text widget otherwise. The cast gives both branches a common type.
    Fl_Widget const* const shown = c.scrolls ? static_cast<Fl_Widget*>(box.display()) : box.text_widget();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(box.display() == nullptr, !c.scrolls);
    EXPECT_EQ(shown_text(box), as_string_view(c.text));
    // Holds for all three cases: a text that scrolls gets the whole area even when its lines are
    // as short as "1" to "15".
    EXPECT_EQ(shown->w(), largest_w);
    EXPECT_EQ(shown->h(), largest_h);
    if (c.scrolls) {
      show(box);
      screenshot(box, "scrolling");
      box.hide();
    }
  }
}

// A long message of words used to scroll sideways; it wraps into the box.
TEST_F(Choice_test, ALongLineOfWordsWrapsInsteadOfScrolling)
{
  // Makes one line of 23 + 20 * 7 = 163 characters, with spaces where it can be broken.
  std::u8string text = u8"Indlæsning mislykkedes:";
  for (int i = 0; i < 20; ++i) text += u8" ordene";
  auto& box = make_window<Choice_dialogue>(u8"Ravnbok", text, u8"Luk", u8"", u8"", nullptr, u8"!",
                                           look_and_feel.colours.warning, -1);
  box.end();
  ASSERT_EQ(box.display(), nullptr);
  auto shown = shown_text(box);
  EXPECT_NE(shown.find('\n'), std::string::npos);
  EXPECT_LE(box.text_widget()->w(), text_width(std::string(57, 'm')) + look_and_feel.number_chars_to_pixel_width(2));
  // Each break must have taken the place of one space, so turning the breaks back into spaces has
  // to give the original text, with nothing lost or doubled.
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  EXPECT_EQ(shown, as_string_view(text));
  show(box);
  screenshot(box, "wrapped");
  box.hide();
}

TEST_F(Choice_test, ShortTextStillGivesTheMinimumWidthAndTextRightOfTheIcon)
{
  auto& box = make_window<Choice_dialogue>(u8"Ravnbok", u8"OK", u8"OK", u8"", u8"", nullptr, u8"i",
                                           look_and_feel.colours.information, -1);
  box.end();
  EXPECT_EQ(box.w(), look_and_feel.choice_min_width);
  EXPECT_EQ(box.text_widget()->x(), box.icon_widget()->x() + look_and_feel.icon_width + look_and_feel.spacing_x);
  // The icon is higher than this single line of text, so the button row has to start below the
  // icon and not just below the text.
  EXPECT_GE(box.first_button()->y(), box.icon_widget()->y() + look_and_feel.icon_width);
  EXPECT_LE(box.first_button()->y() + box.first_button()->h(), box.h());

  // An empty icon text means no icon widget, and the text then moves left to the inner edge
  // instead of leaving a gap.
  auto& plain = make_window<Choice_dialogue>(u8"Ravnbok", u8"Uden ikon", u8"OK", u8"", u8"", nullptr, u8"",
                                             look_and_feel.colours.information, -1);
  plain.end();
  EXPECT_EQ(plain.icon_widget(), nullptr);
  EXPECT_EQ(plain.text_widget()->x(), plain.inner.x);
}

// FLTK took an "@" in a label for the start of a symbol and drew nothing of
// the text from there: "kontakt info@firma.dk" showed as "kontakt info".
TEST_F(Choice_test, TextWithAtSignIsShownWhole)
{
  std::string const text = "Skriv til info@firma.dk om filen a@b.pdf";
  auto& box = make_window<Choice_dialogue>(u8"Ravnbok", string_to_u8string(text), u8"OK", u8"", u8"", nullptr, u8"i",
                                           look_and_feel.colours.information, -1);
  box.end();
  show(box);
  screenshot(box, "at-sign");
  int w = 0, h = 0;
  // Compares widths and not label strings, as the label may be right and still be drawn short.
  // measure_label follows the widget's own rules, while text_width takes each "@" as a plain
  // character; the two agree when nothing is cut off.
  box.text_widget()->measure_label(w, h);
  EXPECT_EQ(w, text_width(text));
}
