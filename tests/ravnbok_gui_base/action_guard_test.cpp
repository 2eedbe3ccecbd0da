#include "ravnbok_gui_base/action_guard.hpp"

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <gtest/gtest.h>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Action_guard_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    Fl::event_dispatch(Extended_dispatcher::dispatch);
  }
  void TearDown() override
  {
    drop_held_actions();
    Fl::event_dispatch(nullptr);
    Gui_test::TearDown();
  }
};

// How often an action ran, and whether it ever ran while another counted
// action was under way.
struct Runs {
  int count = 0;
  int under_way = 0;
  bool inside_another = false;
};

Runs runs_of_all;

void count_run(Runs& runs, std::function<void()> const& work)
{
  runs.inside_another = runs.inside_another || runs_of_all.under_way > 0;
  ++runs.count;
  ++runs_of_all.under_way;
  work();
  --runs_of_all.under_way;
}

void hide_shown(char const* title)
{
  if (auto* const window = test_support::Gui_test::shown_window(title)) window->hide();
}

void ask(char const* title, double seconds)
{
  run_dialogue<Dialogue_window>(200, 80, std::u8string(title, title + std::char_traits<char>::length(title)), false,
                                seconds);
}

// A widget that takes the keyboard and answers its keys, as a grid does.
struct Key_taker : Fl_Widget {
  Key_taker() : Fl_Widget(0, 0, 300, 100) {}
  void draw() override {}
  int handle(int event) override
  {
    if (event == FL_FOCUS) return 1;
    return event == FL_KEYDOWN ? key(Fl::event_key()) : 0;
  }
  virtual int key(int key) = 0;
};

}  // namespace

// A posting's question answered and another button pressed at once: the
// other button's handler ran inside the posting's, which then went on with
// what it had read before its question. Under the question the press is
// dropped, as FLTK drops it; in the wait that hides the question it is
// held, and runs once the posting has ended, if its button is still there
// and active.
TEST_F(Action_guard_test, AButtonDuringAnotherActionsDialogueIsDroppedOrHeldUntilThatActionEnds)
{
  static Runs posts, shows;
  static Fl_Widget* show_button;
  static int shown_inside;
  posts = shows = runs_of_all = {};
  std::function<void()> post = [] { count_run(posts, [] { ask("Advarsel", -1.0); }); };
  std::function<void()> show_journal = [] { count_run(shows, [] {}); };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  auto* const post_button = new Button(10, 10, 120, 30, u8"Bogfør", &post);
  show_button = new Button(150, 10, 120, 30, u8"Vis", &show_journal);
  window.end();
  show(window);

  shown_inside = -1;
  Fl::add_timeout(0.2, [](void*) {
    show_button->do_callback();
    hide_shown("Advarsel");
    show_button->do_callback();
    show_button->do_callback();
    shown_inside = shows.count;
  });
  click(*post_button);
  EXPECT_EQ(posts.count, 1);
  EXPECT_EQ(shown_inside, 0) << "ran inside the posting";
  run_held_actions();
  EXPECT_EQ(shows.count, 1) << "the press in the wait that hid the question was lost, or the one under it ran";
  run_held_actions();
  EXPECT_EQ(shows.count, 1) << "ran twice";
  EXPECT_FALSE(shows.inside_another);

  // Made inactive meanwhile, the button no longer offers it.
  shows = {};
  Fl::add_timeout(0.2, [](void*) {
    hide_shown("Advarsel");
    show_button->do_callback();
    show_button->deactivate();
  });
  click(*post_button);
  run_held_actions();
  EXPECT_EQ(shows.count, 0);
}

// A click in the wait that hides a dialogue lands on what is under the
// pointer once the action has ended, as a click a moment later would: on the
// same button, which then runs once; where the action put another control
// in its place (the view replaced), nowhere, its release included, which a
// grid would have taken for a double click.
TEST_F(Action_guard_test, AHeldClickRunsOnlyOnTheControlItWasOn)
{
  static Runs posts, shows, deletes;
  static Window* main_window;
  static bool replace_view;
  static Fl_Widget* show_button;
  std::function<void()> post = [] {
    count_run(posts, [] {
      Fl::add_timeout(0.2, [](void*) {
        hide_shown("Advarsel");
        push_and_release(*main_window, show_button->x() + 5, show_button->y() + 5, FL_LEFT_MOUSE, 0);
      });
      ask("Advarsel", -1.0);
      if (replace_view) show_button->hide();
    });
  };
  std::function<void()> show_journal = [] { count_run(shows, [] {}); };
  std::function<void()> delete_book = [] { count_run(deletes, [] {}); };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  main_window = &window;
  auto* const post_button = new Button(10, 10, 120, 30, u8"Bogfør", &post);
  new Button(150, 10, 120, 30, u8"Slet", &delete_book);
  show_button = new Button(150, 10, 120, 30, u8"Vis", &show_journal);
  window.end();
  show(window);

  for (bool const replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "another control in its place" : "the same button");
    posts = shows = deletes = runs_of_all = {};
    replace_view = replaced;
    // The click pumps as the program's loop runs.
    click(*post_button);
    EXPECT_EQ(shows.count, replaced ? 0 : 1);
    EXPECT_EQ(deletes.count, 0) << "the click landed on the control put in its place";
    EXPECT_FALSE(shows.inside_another || deletes.inside_another);
  }
}

// F10 that posts, the question's answer and F10 again, typed in one go: the
// second F10 reached the posting's button in the wait that hid the question
// and posted inside the posting. It waits for the posting to end, and runs
// then, unless the posting asked another question first: then it is
// dropped, as it would have been had it come while that was up.
TEST_F(Action_guard_test, AKeyInTheWaitThatHidesADialogueRunsAfterTheActionUnlessAQuestionCameFirst)
{
  struct Case {
    char const* trace;
    bool question_after;
    int posts;
  };
  static Runs posts;
  static bool question_after;
  std::function<void()> post = [] {
    count_run(posts, [] {
      if (posts.count == 1)
        Fl::add_timeout(0.2, [](void*) { test_support::run_command("xdotool key --delay 0 Escape F10"); });
      else
        Fl::add_timeout(0.2, [](void*) { hide_shown("Advarsel"); });
      ask("Advarsel", -1.0);
      if (question_after) ask("Udskriv?", 0.5);
    });
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  new Button(10, 10, 180, 30, u8"Bogfør (F10)", &post, FL_F + 10);
  window.end();
  show(window);
  give_keyboard(window);

  for (auto const& c : {Case{"nothing asked after", false, 2}, Case{"a question after", true, 1}}) {
    SCOPED_TRACE(c.trace);
    posts = runs_of_all = {};
    question_after = c.question_after;
    test_support::run_command("xdotool key F10");
    // Between its waits, as the program's loop runs what is held.
    EXPECT_TRUE(run_until([&] {
      run_held_actions();
      return posts.count == c.posts && runs_of_all.under_way == 0;
    }));
    EXPECT_FALSE(run_until(
        [&] {
          run_held_actions();
          return posts.count > c.posts;
        },
        0.5));
    EXPECT_FALSE(posts.inside_another) << "posted inside the posting";
  }
}

// A view asks for its replacement as its action ends (a posting in a closed
// book has the daybook built anew): the key held meanwhile waits for that
// too, and never meets the view it was typed at replaced inside its own
// dialogue's loop.
TEST_F(Action_guard_test, AHeldKeyRunsAfterWhatTheActionBeforeItPosted)
{
  static std::vector<std::string> order;
  order.clear();
  std::function<void()> post = [] {
    if (!order.empty()) {
      order.push_back("second F10");
      return;
    }
    Fl::add_timeout(0.2, [](void*) { test_support::run_command("xdotool key --delay 0 Escape F10"); });
    ask("Advarsel", -1.0);
    Extended_dispatcher::post([] { order.push_back("daybook built anew"); });
    order.push_back("posted");
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  new Button(10, 10, 180, 30, u8"Bogfør (F10)", &post, FL_F + 10);
  window.end();
  show(window);
  give_keyboard(window);
  test_support::run_command("xdotool key F10");
  EXPECT_TRUE(run_until([&] {
    run_held_actions();
    return order.size() == 3;
  }));
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "daybook built anew", "second F10"}));
}

// A key that makes a view ask for its replacement (a double click's "Vis
// konto"), and one that opens a question, read by FLTK together: the second
// opened its question before the replacement ran, which then ran inside the
// question's loop and freed the view whose handler was still under way.
// Read together or held together, the second waits for the replacement.
TEST_F(Action_guard_test, AKeyReadWithOneThatPostsAReplacementWaitsForIt)
{
  static std::vector<std::string> order;
  // F2 asks for another view, F3 asks a question, F10 runs a question in
  // whose hiding wait F2 and F3 come.
  struct View : Key_taker {
    int key(int key) override
    {
      switch (key) {
      case FL_F + 2:
        Extended_dispatcher::post([] { order.push_back("view replaced"); });
        return 1;
      case FL_F + 3:
        order.push_back("question");
        ask("Spørgsmål", 0.3);
        order.push_back("answered");
        return 1;
      case FL_F + 10:
        Fl::add_timeout(0.2, [](void*) { test_support::run_command("xdotool key --delay 0 Escape F2 F3"); });
        ask("Advarsel", -1.0);
        return 1;
      default:
        return 0;
      }
    }
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  auto* const view = new View;
  window.end();
  show(window);
  for (std::string const keys : {"F2 F3", "F10"}) {
    SCOPED_TRACE(keys);
    order.clear();
    give_keyboard(window);
    view->take_focus();
    test_support::run_command("xdotool key --delay 0 " + keys);
    EXPECT_TRUE(run_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"view replaced", "question", "answered"}));
  }
}

// Keys typed in the wait that hides a dialogue, which a grid's key opened,
// reach the grid once its action has ended, in the order they came, with
// those typed after them.
TEST_F(Action_guard_test, KeysHeldForAWindowKeepTheirOrder)
{
  static std::string typed;
  static int asked;
  typed.clear();
  asked = 0;
  // F10 asks, as a grid's key would; other keys are typed.
  struct Grid : Key_taker {
    int key(int key) override
    {
      if (key == FL_F + 10) {
        ++asked;
        Fl::add_timeout(0.2, [](void*) { test_support::run_command("xdotool key --delay 0 Escape 1 2"); });
        ask("Advarsel", -1.0);
        test_support::run_command("xdotool key 3");
        return 1;
      }
      typed += Fl::event_text();
      return Fl::event_length() > 0;
    }
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  auto* const grid = new Grid;
  window.end();
  show(window);
  give_keyboard(window);
  grid->take_focus();
  test_support::run_command("xdotool key F10");
  EXPECT_TRUE(run_until([&] {
    run_held_actions();
    return typed.size() == 3 && !shown_window("Advarsel");
  }));
  EXPECT_EQ(typed, "123");
  EXPECT_EQ(asked, 1);
}

// A drop cannot wait for its answer: on a window whose earlier action waits
// in the wait that hides its dialogue, or on a dialogue under the alert its
// own action shows (FLTK hands drops to a modal dialogue's table under its
// alert), it is refused; on a free window it goes on.
TEST_F(Action_guard_test, ADropOnAWindowWhoseActionWaitsIsRefused)
{
  static Window* main_window;
  static Dialogue_window* files;
  static int refused_under_way;
  static int refused_under_the_alert;
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  window.end();
  show(window);
  main_window = &window;
  {
    Under_way const posting(&window);
    Fl::add_timeout(0.1, [](void*) {
      hide_shown("Advarsel");
      refused_under_way = Extended_dispatcher::dispatch(FL_DND_ENTER, main_window) == 0;
    });
    ask("Advarsel", -1.0);
  }
  EXPECT_TRUE(refused_under_way);

  auto& dialogue = make_window<Dialogue_window>(200, 80, u8"Bilagsfiler", false, -1.0);
  dialogue.end();
  show(dialogue);
  files = &dialogue;
  {
    Under_way const renaming(&dialogue);
    Fl::add_timeout(0.1, [](void*) {
      refused_under_the_alert = Extended_dispatcher::dispatch(FL_DND_ENTER, files) == 0;
      hide_shown("Filnavnet var for langt");
    });
    ask("Filnavnet var for langt", -1.0);
  }
  EXPECT_TRUE(refused_under_the_alert);
  dialogue.hide();
}

// A shortcut of the main window's menu in the wait that hides a dialogue is
// held like any other action: one equal to a choice already held is that
// choice.
TEST_F(Action_guard_test, AMenuChoiceHeldTwiceRunsOnce)
{
  static int chosen;
  chosen = 0;
  static std::function<void()> choose = [] { ++chosen; };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  auto* const menu = new Fl_Menu_Bar(0, 0, 300, 25);
  menu->add("&Filer/&Nyt", FL_COMMAND | 'n', common_callbacks::safe_menu_callback, &choose);
  window.end();
  show(window);
  {
    Menu_callbacks_blocker const blocker;
    hold_menu_choice(*menu, &choose);
    hold_menu_choice(*menu, &choose);
    run_held_actions();
    EXPECT_EQ(chosen, 0) << "ran while a handler was under way";
  }
  run_held_actions();
  EXPECT_EQ(chosen, 1);
}
