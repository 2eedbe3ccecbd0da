#include "ravnbok_gui_base/dialogue_window.hpp"

#include <atomic>
#include <functional>
#include <chrono>
#include <string>
#include <thread>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"
#include "tests/support_gui/watchdog.hpp"

using namespace quorix;

namespace {

using Dialogue_test = test_support::Gui_test;

// Counts how often it is shown and exposes the addresses its time-outs carry.
class Probe : public Dialogue_window {
public:
  Probe(double timeout, int* shown) : Dialogue_window(u8"Prøve", false, timeout), shown_(shown) { end(); }
  void show() override
  {
    if (shown_) ++*shown_;
    Dialogue_window::show();
  }
  void* close_data() { return &close_action; }
  void* keepalive_data() { return &keepalive_action; }

private:
  int* shown_;
};

// A form whose field reports to an action the form owns, as the program's
// dialogues do.
class Form : public Dialogue_window {
public:
  explicit Form(std::string* reported)
      : Dialogue_window(u8"Formular", false, -1.0), action([this, reported] { *reported = text_of_field(); })
  {
    add_widget<Label>(inner.x, inner.y, 100, 25, u8"Navn");
    field = add_widget<any_input_field>(inner.x, inner.y + 30, 200, 25, &action).get();
    end();
  }
  any_input_field* field = nullptr;

private:
  std::string text_of_field() const { return u8string_to_string(field->get_value()); }
  std::function<void()> action;
};

}  // namespace

// A dialogue closed while its field holds an unfinished edit is hidden
// before it is destroyed: the field reports the edit to a whole form.
TEST_F(Dialogue_test, AnEditPendingAtTheCloseReachesTheWholeForm)
{
  std::string reported;
  when_shown("Formular", [](Fl_Window& window) {
    give_keyboard(window);
    auto& form = dynamic_cast<Form&>(window);
    form.field->take_focus();
    press_key(window, 'x', 0, "x");
    press_escape(window);
  });
  run_dialogue<Form>(&reported);
  EXPECT_EQ(reported, "x");
}

TEST_F(Dialogue_test, WindowKeepsItsOwnCopyOfTheTitle)
{
  auto title = std::make_unique<std::u8string>(u8"Ravnbok - Vælg regnskab");
  auto& window = make_window<Window>(100, 50, *title);
  title.reset();
  EXPECT_STREQ(window.label(), "Ravnbok - Vælg regnskab");
  window.set_window_title(u8"Kassekladde");
  EXPECT_STREQ(window.label(), "Kassekladde");
}

TEST_F(Dialogue_test, DialogueClosesItselfAfterItsTimeout)
{
  bool modal_while_shown = false;
  when_shown("Prøve", [&](Fl_Window& w) { modal_while_shown = Fl::modal() == &w; });
  auto const start = std::chrono::steady_clock::now();
  int shown = 0;
  run_dialogue<Probe>(0.3, &shown);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(modal_while_shown);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(Dialogue_test, NoTimeoutMeansNoAutoClose)
{
  static bool still_shown;
  still_shown = false;
  Fl::add_timeout(0.4, [](void*) {
    auto* const window = shown_window("Prøve");
    still_shown = window != nullptr;
    if (window) window->hide();
  });
  run_dialogue<Probe>(-1.0, nullptr);
  EXPECT_TRUE(still_shown);
}

// A time-out that hid the dialogue took its keep-alive tick along, and the
// loop then slept until some X event came, which might be never. The bound
// wakes nothing: a loop that sleeps on fails the test.
TEST_F(Dialogue_test, DialogueHiddenByATimeOutEndsItsLoop)
{
  test_support::bound_the_test(std::chrono::seconds(30), "the dialogue's loop to end after a time-out hid it");
  Fl::add_timeout(0.3, [](void*) {
    shown_window("Prøve")->hide();
    pump();  // nothing left for the loop to wake on
  });
  run_dialogue<Probe>(-1.0, nullptr);
}

// A choice from the main window's menu handled in the wait that hid a
// dialogue (Escape and Ctrl+N sent together) ran inside the dialogue's
// loop, before the handler that had opened it returned, and could take
// away the view that handler works on; then it was dropped, and the user's
// choice lost. It is held, and runs from the program's loop once the
// handler has returned, unless its entry went inactive meanwhile.
TEST_F(Dialogue_test, AMenuChoiceInTheWaitThatHidesADialogueRunsOnceItsLoopHasReturned)
{
  static int chosen;
  static std::function<void()> choose = [] { ++chosen; };
  static Fl_Menu_Bar* menu;
  Fl_Window main_window(300, 200, "Hovedvindue");
  Fl_Menu_Bar menu_bar(0, 0, 300, 25);
  menu_bar.add("&Filer/&Nyt", 0, common_callbacks::safe_menu_callback, &choose);
  main_window.end();
  main_window.show();
  menu = &menu_bar;
  for (bool const still_active : {true, false}) {
    SCOPED_TRACE(still_active ? "the entry still active" : "the entry made inactive meanwhile");
    chosen = 0;
    static int chosen_inside;
    chosen_inside = -1;
    Fl::add_timeout(0.3, [](void*) {
      shown_window("Prøve")->hide();
      menu->picked(menu->find_item("&Filer/&Nyt"));
      chosen_inside = chosen;
    });
    run_dialogue<Probe>(-1.0, nullptr);
    EXPECT_EQ(chosen_inside, 0);
    EXPECT_EQ(chosen, 0) << "ran before the handler of the dialogue returned";
    auto* const item = const_cast<Fl_Menu_Item*>(menu_bar.find_item("&Filer/&Nyt"));
    if (!still_active) item->deactivate();
    run_held_actions();
    EXPECT_EQ(chosen, still_active ? 1 : 0);
    item->activate();
    run_held_actions();
    EXPECT_EQ(chosen, still_active ? 1 : 0) << "a held choice ran twice, or late";
  }
  // Shown, a dialogue keeps the menu's choices from the windows under it.
  chosen = 0;
  Fl::add_timeout(0.3, [](void*) {
    menu->picked(menu->find_item("&Filer/&Nyt"));
    shown_window("Prøve")->hide();
  });
  run_dialogue<Probe>(-1.0, nullptr);
  run_held_actions();
  EXPECT_EQ(chosen, 0);
  menu_bar.picked(menu_bar.find_item("&Filer/&Nyt"));
  EXPECT_EQ(chosen, 1);
}

// A window destroyed without being hidden left its keep-alive tick armed,
// and the tick then called into freed memory.
TEST_F(Dialogue_test, WindowDestroyedUnshownLeavesNoTimeout)
{
  auto probe = std::make_unique<Probe>(0.05, nullptr);
  void* const close = probe->close_data();
  void* const keepalive = probe->keepalive_data();
  EXPECT_TRUE(Fl::has_timeout(common_callbacks::timer, close));
  EXPECT_TRUE(Fl::has_timeout(common_callbacks::timer, keepalive));
  probe.reset();
  EXPECT_FALSE(Fl::has_timeout(common_callbacks::timer, close));
  EXPECT_FALSE(Fl::has_timeout(common_callbacks::timer, keepalive));
  Fl::wait(0.2);
}

TEST_F(Dialogue_test, KillFlagAlreadySetShowsNothing)
{
  std::atomic<bool> const killed{true};
  int shown = 0;
  run_killable_dialogue<Probe>(&killed, -1.0, &shown);
  run_killable_dialogue<Probe>([] { return true; }, -1.0, &shown);
  EXPECT_EQ(shown, 0);
  Fl::wait(0.2);
}

TEST_F(Dialogue_test, WorkerFlagClosesTheDialogueWithoutAnyEvent)
{
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = true;
  });
  int shown = 0;
  run_killable_dialogue<Probe>(&done, -1.0, &shown);
  worker.join();
  EXPECT_EQ(shown, 1);

  int polls = 0;
  run_killable_dialogue<Probe>([&] { return ++polls > 3; }, -1.0, &shown);
  EXPECT_EQ(shown, 2);
}

TEST_F(Dialogue_test, DialogueIsNoChildOfTheGroupOpenWhileItRuns)
{
  auto& window = make_window<Window>(100, 50, u8"Ravnbok");
  when_shown("Prøve", [](Fl_Window& w) { w.hide(); });
  run_dialogue<Probe>(-1.0, nullptr);
  EXPECT_EQ(Fl_Group::current(), &window);
  EXPECT_EQ(window.children(), 0);
  window.end();
}

TEST_F(Dialogue_test, SizesComeFromTheLookAndFeel)
{
  auto& lines = make_window<Dialogue_window>(4, u8"Linjer", false, -1.0);
  lines.end();
  EXPECT_EQ(lines.w(), look_and_feel.dialogue_width);
  EXPECT_EQ(lines.h(), 4 * look_and_feel.line_step);
  EXPECT_EQ(lines.inner, (Area{look_and_feel.margin_x, 0, lines.w() - 2 * look_and_feel.margin_x, lines.h()}));
  auto& standard = make_window<Dialogue_window>(u8"Standard", false, -1.0);
  standard.end();
  EXPECT_EQ(standard.h(), look_and_feel.dialogue_height);
  standard.size(standard.w() + 20, standard.h());
  standard.begin();
  standard.recalc_inner();
  standard.end();
  EXPECT_EQ(standard.inner.w, look_and_feel.dialogue_width + 20 - 2 * look_and_feel.margin_x);
}

TEST_F(Dialogue_test, ResizingMovesAndStretchesNothing)
{
  auto& dialogue = make_window<Dialogue_window>(u8"Størrelse", true, -1.0);
  Widget_factory const f;
  auto const strip = f.create<Button_group>(0, 40, dialogue.w(), 60);
  auto const in_strip = f.create<Button>(10, 50, 80, f.bh(), u8"Luk", nullptr);
  strip->end();
  auto const button = f.create<Button>(10, 10, 80, f.bh(), u8"OK", nullptr);
  dialogue.end();
  show(dialogue);
  dialogue.size(dialogue.w() + 200, dialogue.h() + 100);
  pump();
  EXPECT_EQ(button->x(), 10);
  EXPECT_EQ(button->w(), 80);
  EXPECT_EQ(in_strip->x(), 10);
  EXPECT_EQ(in_strip->y(), 50);
  EXPECT_EQ(in_strip->w(), 80);
}
