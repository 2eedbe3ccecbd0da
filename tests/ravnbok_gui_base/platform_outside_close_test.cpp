#include "ravnbok_gui_base/platform.hpp"

#include <cstdint>
#include <functional>
#include <string>

#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"
// After gtest: X's None is a macro.
#include <FL/x.H>

extern int (*fl_local_grab)(int);

using namespace quorix;

namespace {

class Outside_close : public test_support::Gui_test {
public:
  void TearDown() override
  {
    Fl::remove_timeout(in_the_menus_loop);
    Fl::remove_check(step_in_the_drag, this);
    if (Fl::event_state(FL_BUTTON1)) test_support::run_command("xdotool mouseup 1");
    Gui_test::TearDown();
  }

  // Runs `work` once the menu opened next runs its loop.
  void when_the_menu_is_open(std::function<void()> work)
  {
    menu_work = std::move(work);
    Fl::add_timeout(0.0, in_the_menus_loop, this);
  }

  // A menu the work did not close is closed after this long, so that a
  // failing test ends.
  static constexpr double patience_seconds = 20.0;
  bool patience_ran_out = false;

  // Presses the button in the window at (50, y) and moves it on, as a hand
  // begins a drag there: `in_the_drag` runs once from FLTK's loop of the
  // drag, and the button is let go a little later.
  void start_a_drag(Fl_Window& window, int y, std::function<void()> in_the_drag)
  {
    drag_step = std::move(in_the_drag);
    Fl::add_check(step_in_the_drag, this);
    auto const xid = std::to_string(fl_xid(&window));
    test_support::run_command("xdotool mousemove --window " + xid + " 50 " + std::to_string(y) + " mousedown 1");
    ASSERT_TRUE(run_until([] { return Fl::pushed() != nullptr; }));
    test_support::run_command("xdotool mousemove --window " + xid + " 150 " + std::to_string(y + 10));
  }
  // Whether the step ran in a drag's loop.
  bool dragged = false;

private:
  static void step_in_the_drag(void* data)
  {
    auto& self = *static_cast<Outside_close*>(data);
    if (!fl_local_grab || !self.drag_step) return;
    self.dragged = true;
    std::exchange(self.drag_step, nullptr)();
    Fl::add_timeout(0.3, [](void*) { test_support::run_command("xdotool mouseup 1"); });
  }

  std::function<void()> drag_step;

  static void in_the_menus_loop(void* data)
  {
    auto& self = *static_cast<Outside_close*>(data);
    if (auto work = std::exchange(self.menu_work, nullptr)) {
      work();
      Fl::repeat_timeout(patience_seconds, in_the_menus_loop, data);
    } else if (close_open_menu()) {
      self.patience_ran_out = true;
    }
  }

  std::function<void()> menu_work;
};

// A choice's list, opened as a click opens it, is left as Escape leaves
// it, nothing picked, and the click's handling returns: the close that
// follows is no longer kept waiting for someone to close the list.
TEST_F(Outside_close, AnOpenListIsLeftAsEscapeLeavesIt)
{
  EXPECT_FALSE(close_open_menu()) << "no menu is open";
  auto& window = make_window<Fl_Window>(300, 100, "Vælg");
  auto* const choice = new Fl_Choice(100, 10, 150, 25, "Valg");
  choice->add("Et|To|Tre");
  choice->value(1);
  window.end();
  show(window);

  bool was_open = false;
  when_the_menu_is_open([&] { was_open = close_open_menu(); });
  choice->handle(FL_PUSH);
  EXPECT_TRUE(was_open);
  EXPECT_FALSE(patience_ran_out);
  EXPECT_EQ(Fl::grab(), nullptr);
  EXPECT_EQ(choice->value(), 1) << "nothing picked";
  EXPECT_FALSE(close_open_menu());
}

void send_close(Fl_Window& window)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(&window);
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  XSendEvent(fl_display, fl_xid(&window), False, NoEventMask, &event);
  XFlush(fl_display);
}

// The window manager's close (its close box, a session's end) that comes
// while a right-click menu is open closes the menu and reaches the window
// after, where FLTK dropped it.
TEST_F(Outside_close, TheWindowManagersCloseUnderAMenuClosesTheMenuAndThenTheWindow)
{
  pass_on_closes_under_menus_and_drags();
  auto& window = make_window<Fl_Window>(300, 100, "Luk mig");
  auto* const menu = new Fl_Menu_Button(0, 0, 300, 100);
  menu->type(Fl_Menu_Button::POPUP3);
  menu->add("Kopiér|Sæt ind");
  window.end();
  int closes = 0;
  window.callback([](Fl_Widget*, void* data) { ++*static_cast<int*>(data); }, &closes);
  show(window);

  when_the_menu_is_open([&] { send_close(window); });
  EXPECT_EQ(menu->popup(), nullptr) << "nothing picked";
  EXPECT_FALSE(patience_ran_out);
  EXPECT_TRUE(run_until([&] { return closes > 0; }));
  pump();
  EXPECT_EQ(closes, 1);
}

// A text dragged onto another program, as a note's text is.
class Drag_source : public Fl_Box {
public:
  using Fl_Box::Fl_Box;
  int handle(int event) override
  {
    if (event == FL_PUSH) return 1;
    if (event != FL_DRAG) return Fl_Box::handle(event);
    Fl::copy("Husleje maj", 11, 0);
    Fl::dnd();
    return 1;
  }
};

// A close box pressed, or a session ended, while a text was dragged out of
// the note editor was dropped by FLTK's loop of the drag, and the program
// ran on. It reaches the window once the drag is let go of.
TEST_F(Outside_close, TheWindowManagersCloseDuringADragReachesTheWindowOnceTheDragIsLetGo)
{
  pass_on_closes_under_menus_and_drags();
  auto& window = make_window<Fl_Window>(300, 100, "Luk mig");
  new Drag_source(0, 0, 300, 100);
  window.end();
  struct Closes {
    int count = 0;
    bool while_dragging = false;
  } closes;
  window.callback(
      [](Fl_Widget*, void* data) {
        auto& c = *static_cast<Closes*>(data);
        ++c.count;
        c.while_dragging = c.while_dragging || fl_local_grab;
      },
      &closes);
  show(window);

  // Sent from the drag's loop once it runs.
  start_a_drag(window, 50, [&] { send_close(window); });
  EXPECT_TRUE(run_until([&] { return closes.count > 0; })) << "the close was dropped";
  EXPECT_TRUE(dragged) << "no drag ran";
  pump();
  EXPECT_EQ(closes.count, 1);
  EXPECT_FALSE(closes.while_dragging);
}

// Key events as X makes them while a key is held down or pressed again,
// handed to FLTK as read from X, one at a time unless read together.
using X_key = test_support::Gui_test::X_key;

X_key key_of(bool press, unsigned long keysym, std::uint32_t time, int state = 0)
{
  return {press, keysym, time, request_number_now(), state};
}

// Ctrl+3 held down: the press, X's repeats, the release. Where X tells
// repeats apart they are presses alone; elsewhere each is a release and a
// press of one moment.
void hold_down_ctrl_3(Fl_Window& window, bool told_apart)
{
  auto const hand = [&](bool press, std::uint32_t time) {
    test_support::Gui_test::hand_x_keys(window, {key_of(press, XK_3, time, FL_CTRL)});
  };
  hand(true, 1000);
  for (std::uint32_t repeat = 1500; repeat < 1700; repeat += 40) {
    if (!told_apart) hand(false, repeat);
    hand(true, repeat);
  }
  hand(false, 1800);
}

// "1 1 0 0" typed at full speed: each key's release and its next press
// made in one moment and read together, when FLTK 1.3 drops the release.
void press_twice_in_one_moment(Fl_Window& window)
{
  std::uint32_t time = 3000;
  for (auto const keysym : {XK_1, XK_0}) {
    test_support::Gui_test::hand_x_keys(window, {key_of(true, keysym, time)});
    test_support::Gui_test::hand_x_keys(window, {key_of(false, keysym, time), key_of(true, keysym, time)});
    test_support::Gui_test::hand_x_keys(window, {key_of(false, keysym, time + 1)});
    time += 10;
  }
}

// A key pressed while a text is dragged out of a grid's cell: FLTK's loop
// of the drag dropped it with every key, and the user's choice was lost
// (Ctrl+3 for the chart, F10 for the daybook's posting). Had it run there,
// the view would have been switched with the cell's handler still under
// way. It is held, and handed on once the drag is let go of, from the
// program's loop, as if typed then: each press that was let go of, and a
// key held down once (its repeats, presses with no release between, came
// back once each; and digits typed during a drag counted once each, "1 1 0
// 0" arriving as "10"; a release and the next press of one key made in one
// moment, whose release FLTK 1.3 drops, counted once, "100"). Dragged
// inside a modal window (the note editor), the shortcut goes to that
// window, where the menu is out of reach, as without the drag, and the
// Escape typed after it closes the window, which does not come back.
TEST_F(Outside_close, AKeyDuringADragIsHandedOnOnceTheDragIsLetGo)
{
  struct Choices {
    int count = 0;
    int posts = 0;
    bool while_dragging = false;
  };
  static Choices choices;
  static std::function<void()> show_chart = [] {
    ++choices.count;
    choices.while_dragging = choices.while_dragging || drag_under_way();
  };
  static std::function<void()> post = [] {
    ++choices.posts;
    choices.while_dragging = choices.while_dragging || drag_under_way();
  };
  auto& window = make_window<Fl_Window>(300, 170, "Træk");
  auto* const menu_bar = new Fl_Menu_Bar(0, 0, 300, 25);
  menu_bar->add("&Vis/&Kontoplan", FL_COMMAND | '3', common_callbacks::safe_menu_callback, &show_chart);
  new Drag_source(0, 30, 300, 100);
  new Button(10, 135, 200, 30, u8"Bogfør kladden (F10)", &post, FL_F + 10);
  auto* const cell = new Fl_Input(220, 135, 70, 30);
  window.end();
  show(window);
  auto& note_editor = make_window<Fl_Window>(300, 130, "Opret notat");
  new Drag_source(0, 30, 300, 100);
  note_editor.end();
  note_editor.set_modal();
  Fl::event_dispatch(Extended_dispatcher::dispatch);

  auto const typed = [](std::string keys) {
    return [keys](Fl_Window&) { test_support::run_command("xdotool key " + keys); };
  };
  struct Case {
    char const* trace;
    bool modal;
    std::function<void(Fl_Window&)> typed;
    int choices;
    int posts;
    char const* typed_in_the_cell;
    // Whether X tells a key held down from presses (XKB's detectable
    // repeats), as the program asks it to.
    bool told_apart = true;
  };
  Case const cases[] = {
      {"pressed once", false, typed("ctrl+3"), 1, 0, ""},
      {"pressed again and again", false, typed("--delay 30 ctrl+3 ctrl+3 ctrl+3 ctrl+3"), 4, 0, ""},
      {"held down", false, [](Fl_Window& w) { hold_down_ctrl_3(w, true); }, 1, 0, ""},
      {"held down, its repeats a release and a press of one moment", false,
       [](Fl_Window& w) { hold_down_ctrl_3(w, false); }, 1, 0, "", false},
      {"digits", false, typed("1 1 0 0"), 0, 0, "1100"},
      {"digits, each pressed again in the moment of its release", false, press_twice_in_one_moment, 0, 0, "1100"},
      {"a key of the panel's", false, typed("F10"), 0, 1, ""},
      {"in a modal window, Escape after it", true, typed("ctrl+3 Escape"), 0, 0, ""}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    choices = {};
    dragged = false;
    cell->value("");
    // Not an ASSERT: the dispatch and X's repeats are put back below.
    if (tell_key_repeats_apart(c.told_apart) != c.told_apart) {
      ADD_FAILURE() << "X does not do as asked with a key held down";
      continue;
    }
    auto& dragged_in = c.modal ? note_editor : window;
    if (c.modal) show(note_editor);
    give_keyboard(dragged_in);
    if (!c.modal) cell->take_focus();
    start_a_drag(dragged_in, 70, [&] { c.typed(dragged_in); });
    // The program's loop runs what is held once the drag is let go of.
    EXPECT_TRUE(run_until([&] { return dragged && !drag_under_way(); })) << "no drag ran";
    EXPECT_TRUE(run_until([&] { return !note_editor.shown(); }, 5.0)) << "the key after the shortcut was lost";
    pump();
    EXPECT_EQ(choices.count, c.choices);
    EXPECT_EQ(choices.posts, c.posts);
    EXPECT_STREQ(cell->value(), c.typed_in_the_cell);
    EXPECT_FALSE(choices.while_dragging) << "ran inside the drag's loop";
  }
  tell_key_repeats_apart(true);
  Fl::event_dispatch(nullptr);
}

}  // namespace
