#include "ravnbok_gui_base/button.hpp"

#include <functional>

#include <FL/Fl_Check_Button.H>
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
  constexpr Case cases[] = {
      {"Enter", FL_Enter, 0, "\r"}, {"Escape", FL_Escape, 0, "\033"}, {"Ctrl+P", 'p', FL_CTRL, "\020"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto& window = make_window<Window>(300, 100, u8"Knapper");
    int ok = 0, cancel = 0, print = 0;
    std::function<void()> on_ok = [&] { ++ok; }, on_cancel = [&] { ++cancel; }, on_print = [&] { ++print; };
    new OK_button(10, 10, 80, 25, &on_ok);
    new Cancel_button(100, 10, 80, 25, &on_cancel);
    new Print_button(190, 10, 80, 25, &on_print);
    window.end();
    show(window);
    EXPECT_EQ(press_key(window, c.key, c.state, c.text), 1);
    EXPECT_EQ(ok, c.key == FL_Enter);
    EXPECT_EQ(cancel, c.key == FL_Escape);
    EXPECT_EQ(print, c.key == 'p');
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
  EXPECT_EQ(ok->shortcut(), 13);
  EXPECT_STREQ(cancel->label(), "Fortryd (Esc)");
  EXPECT_STREQ(back->label(), "Tilbage (Esc)");
  EXPECT_EQ(back->shortcut(), FL_Escape);
  EXPECT_STREQ(print->label(), "Udskriv (Ctrl+P)");
  EXPECT_EQ(print->shortcut(), FL_CTRL | 'p');
  EXPECT_EQ(plain->shortcut(), 0);
  EXPECT_EQ(keyed->shortcut(), 127);
}

TEST_F(Button_test, ClickRunsTheActionAndANullActionNothing)
{
  auto& window = make_window<Window>(300, 100, u8"Knapper");
  auto* const by_pointer = new Button(10, 10, 80, 25, u8"Gem", &press);
  auto* const by_value = new Return_button(100, 10, 80, 25, u8"Ja", [this] { presses += 10; });
  auto* const without = new Button(190, 10, 80, 25, u8"Intet", nullptr);
  auto* const check = new FLButton<Fl_Check_Button>(10, 50, 80, 25, u8"Vis", &press);
  window.end();
  show(window);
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
  EXPECT_EQ(press_key(window, FL_F + 12), 0);
  EXPECT_EQ(silent->shortcut(), FL_F + 12);
}

TEST_F(Button_test, LabelsCopyAndClearTheirText)
{
  auto& window = make_window<Window>(400, 100, u8"Etiketter");
  auto* const label = new Label(0, 0, 100, 20, std::u8string(u8"Saldo"));
  auto* const white = new White_label(0, 0, 100, 20);
  window.end();
  EXPECT_EQ(label->align(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  EXPECT_STREQ(label->label(), "Saldo");
  label->set_value(u8"Beløb i kr.");
  EXPECT_STREQ(label->label(), "Beløb i kr.");
  label->reset();
  EXPECT_EQ(label->label(), nullptr);
  EXPECT_EQ(white->box(), FL_BORDER_BOX);
  EXPECT_EQ(white->color(), unsigned(look_and_feel.background2));
  EXPECT_EQ(white->label(), nullptr);
}
