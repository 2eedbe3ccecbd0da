/*
 * Tests that buttons and labels run their actions on the right keys and clicks, and on no others.
 * The tests build a window, add widgets to it, close the group with end() and, where events are
 * needed, show it before sending them. Actions are mostly passed as the address of a std::function
 * that counts its calls, so each expectation compares counters with the value press_key returns: 1
 * when a widget took the event, 0 when none did.
 */
#include "ravnbok_gui_base/button.hpp"

#include <functional>

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Button_test : public test_support::Gui_test {
protected:
  int presses = 0;
  // Buttons get the address of this function, so it lives in the fixture and not in a temporary.
  std::function<void()> press = [this] { ++presses; };
};

}  // namespace

TEST_F(Button_test, StandardButtonsAnswerTheirKeys)
{
  struct Case {
    char const* name;
    int key, state;
    char const* text;
  };
  // The text is what the keyboard would deliver with the key: Ctrl+P gives the control character
  // 16, octal 020, which is 'P' (80) less 64.
  constexpr Case cases[] = {
      {"Enter", FL_Enter, 0, "\r"}, {"Escape", FL_Escape, 0, "\033"}, {"Ctrl+P", 'p', FL_CTRL, "\020"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto& window = make_window<Window>(300, 100, u8"Knapper");
    int ok = 0, cancel = 0, print = 0;
    std::function<void()> on_ok = [&] { ++ok; }, on_cancel = [&] { ++cancel; }, on_print = [&] { ++print; };
    // FLTK adds a new widget to the group that is open, here the window until end(), and the group
    // deletes its children. That is why the plain new needs no owner.
    new OK_button(10, 10, 80, 25, &on_ok);
    new Cancel_button(100, 10, 80, 25, &on_cancel);
    new Print_button(190, 10, 80, 25, &on_print);
    window.end();
    show(window);
    EXPECT_EQ(press_key(window, c.key, c.state, c.text), 1);
    // The comparison turns into 1 or 0, so the count must be exactly one for the matching key; an
    // action run twice fails as well as one not run.
    EXPECT_EQ(ok, c.key == FL_Enter);
    EXPECT_EQ(cancel, c.key == FL_Escape);
    EXPECT_EQ(print, c.key == 'p');
    // Hidden so that the next case's window, with the same three buttons, gets the keys alone.
    window.hide();
  }
}

TEST_F(Button_test, LabelsAndShortcutsOfTheStandardButtons)
{
  auto& window = make_window<Window>(300, 100, u8"Knapper");
  auto* const ok = new OK_button(0, 0, 10, 10);
  auto* const cancel = new Cancel_button(0, 0, 10, 10, nullptr);
  auto* const back = new Cancel_button(0, 0, 10, 10, u8"Tilbage (Esc)", nullptr);
  auto* const print = new Print_button(0, 0, 10, 10, nullptr);
  auto* const plain = new Button(0, 0, 10, 10, u8"&Gem", nullptr);
  auto* const keyed = new Button(0, 0, 10, 10, u8"Slet (DEL)", nullptr, char(127));
  window.end();
  EXPECT_STREQ(ok->label(), "OK (Enter)");
  // 13 is '\r', the text that comes with the Enter key, and not FLTK's key code FL_Enter.
  EXPECT_EQ(ok->shortcut(), 13);
  EXPECT_STREQ(cancel->label(), "Fortryd (Esc)");
  EXPECT_STREQ(back->label(), "Tilbage (Esc)");
  EXPECT_EQ(back->shortcut(), FL_Escape);
  EXPECT_STREQ(print->label(), "Udskriv (Ctrl+P)");
  EXPECT_EQ(print->shortcut(), FL_CTRL | 'p');
  // The letter underlined by "&" does not appear in shortcut(), which reports only a key given to
  // the constructor.
  EXPECT_EQ(plain->shortcut(), 0);
  EXPECT_EQ(keyed->shortcut(), 127);
}

// FLTK's button answers the letter its label underlines only when it has no
// key of its own: Alt+G did nothing to "&Gem notat", which F10 saves.
TEST_F(Button_test, AButtonWithAKeyOfItsOwnAnswersTheLetterItsLabelUnderlinesToo)
{
  auto& window = make_window<Window>(400, 100, u8"Opret notat");
  auto* const input = new Fl_Input(10, 10, 380, 25);
  int saved = 0, shown = 0, closed = 0;
  std::function<void()> on_save = [&] { ++saved; }, on_show = [&] { ++shown; }, on_close = [&] { ++closed; };
  new Button(10, 50, 120, 25, u8"&Gem notat", &on_save, FL_F + 10);
  auto* const check = new FLButton<Fl_Check_Button>(140, 50, 120, 25, u8"&Vis alt", &on_show, FL_F + 12);
  new Button(270, 50, 120, 25, u8"&Luk", &on_close);
  window.end();
  show(window);
  struct Case {
    char const* name;
    int key, state;
    char const* text;
    int saved, shown, closed;
  };
  // The last three numbers are the expected runs of save, show and close. At most one is 1, so
  // their sum is also what press_key should return; Alt+X, which no label underlines, gives 0
  // throughout.
  constexpr Case cases[] = {
      {"Alt+G", 'g', FL_ALT, "g", 1, 0, 0},
      {"Alt+Shift+G", 'G', FL_ALT | FL_SHIFT, "G", 1, 0, 0},
      {"F10", FL_F + 10, 0, "", 1, 0, 0},
      {"Alt+V", 'v', FL_ALT, "v", 0, 1, 0},
      {"F12", FL_F + 12, 0, "", 0, 1, 0},
      {"Alt+L", 'l', FL_ALT, "l", 0, 0, 1},
      {"Alt+X", 'x', FL_ALT, "x", 0, 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // From a button, as from the text: a letter with Alt is no typing.
    for (Fl_Widget* const focus : {static_cast<Fl_Widget*>(check), static_cast<Fl_Widget*>(input)}) {
      focus->take_focus();
      saved = shown = closed = 0;
      // Read before the key, because the check button keeps its state from run to run: Alt+V and
      // F12 must each flip it once, and the other keys must leave it alone.
      int const value = check->value();
      EXPECT_EQ(press_key(window, c.key, c.state, c.text), c.saved + c.shown + c.closed);
      EXPECT_EQ(saved, c.saved);
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(closed, c.closed);
      EXPECT_EQ(check->value(), c.shown ? !value : value);
    }
  }
  // Answering Alt+V as well must not replace the button's own key.
  EXPECT_EQ(check->shortcut(), FL_F + 12);
  // None of the Alt letters sent while the input had the focus may have ended up in its text.
  EXPECT_STREQ(input->value(), "");

  // Typed in the text, a letter is only typing.
  input->take_focus();
  saved = shown = closed = 0;
  // Without Alt the same letters belong to the input, which collects them in order, though three
  // buttons underline them.
  for (char const* const letter : {"g", "G", "v", "l"}) press_key(window, letter[0], 0, letter);
  EXPECT_STREQ(input->value(), "gGvl");
  EXPECT_EQ(saved + shown + closed, 0);
}

TEST_F(Button_test, ClickRunsTheActionAndANullActionNothing)
{
  auto& window = make_window<Window>(300, 100, u8"Knapper");
  auto* const by_pointer = new Button(10, 10, 80, 25, u8"Gem", &press);
  // Adds ten instead of one so that the total tells the actions apart: 1 from by_pointer, 10 from
  // by_value and 1 from check make 12.
  auto* const by_value = new Return_button(100, 10, 80, 25, u8"Ja", [this] { presses += 10; });
  auto* const without = new Button(190, 10, 80, 25, u8"Intet", nullptr);
  auto* const check = new FLButton<Fl_Check_Button>(10, 50, 80, 25, u8"Vis", &press);
  window.end();
  show(window);
  // Clicked first, while the count is still 0, so that any action run by mistake shows.
  click(*without);
  EXPECT_EQ(presses, 0);
  click(*by_pointer);
  click(*by_value);
  click(*check);
  EXPECT_EQ(presses, 12);
  EXPECT_EQ(check->value(), 1);
}

TEST_F(Button_test, ActiveLabelRunsOnItsKeyButIgnoresTheMouse)
{
  auto& window = make_window<Window>(400, 100, u8"Etiketter");
  auto* const hint = new Active_label(10, 10, 300, 25, u8"F11: vis tilsvarende ERST-konti", &press, FL_F + 11);
  auto* const silent = new Active_label(10, 50, 300, 25, u8"F12: ingen handling", default_label_align, FL_F + 12);
  window.end();
  show(window);
  click(*hint);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(press_key(window, FL_F + 11), 1);
  EXPECT_EQ(presses, 1);
  // With no action the label does not take its key: the result is 0 and the event stays free for
  // others, although shortcut() still reports F12.
  EXPECT_EQ(press_key(window, FL_F + 12), 0);
  EXPECT_EQ(silent->shortcut(), FL_F + 12);
}

TEST_F(Button_test, LabelsCopyAndClearTheirText)
{
  auto& window = make_window<Window>(400, 100, u8"Etiketter");
  // The string is a temporary that dies at the end of this statement, so the label must hold its
  // own copy for the later check to read valid memory.
  auto* const label = new Label(0, 0, 100, 20, std::u8string(u8"Saldo"));
  auto* const white = new White_label(0, 0, 100, 20);
  window.end();
  EXPECT_EQ(label->align(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  EXPECT_STREQ(label->label(), "Saldo");
  label->set_value(u8"Beløb i kr.");
  EXPECT_STREQ(label->label(), "Beløb i kr.");
  label->reset();
  // A cleared label is a null pointer, not an empty string, just like one built without text.
  EXPECT_EQ(label->label(), nullptr);
  EXPECT_EQ(white->box(), FL_BORDER_BOX);
  EXPECT_EQ(white->color(), unsigned(look_and_feel.background2));
  EXPECT_EQ(white->label(), nullptr);
}
