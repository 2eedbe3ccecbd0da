#include "ravnbok_gui_base/platform.hpp"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "tests/support_gui/gui_test.hpp"
// After gtest: X's None is a macro.
#include <FL/x.H>

using namespace quorix;

namespace {

class Outside_close : public test_support::Gui_test {
public:
  void TearDown() override
  {
    Fl::remove_timeout(in_the_menus_loop);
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

private:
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
  pass_on_closes_under_menus();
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

}  // namespace
