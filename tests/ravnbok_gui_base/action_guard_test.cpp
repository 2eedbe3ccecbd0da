#include "ravnbok_gui_base/action_guard.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

struct Typing_cell;

class Action_guard_test : public test_support::Gui_test {
protected:
  // The program's window, shown, with a grid's cell that has the keyboard.
  Typing_cell& typing_window(std::string& typed);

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

// A key as FLTK reads it from X in the wait under way, through the
// program's dispatch; nothing pumped.
int read_key(Fl_Window& window, int key, std::string_view text = {})
{
  static std::string event_text;
  event_text = std::string(text);
  Fl::e_keysym = Fl::e_original_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = event_text.data();
  Fl::e_length = static_cast<int>(event_text.size());
  return Fl::handle(FL_KEYDOWN, &window);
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

// A grid's cell as far as typing goes: what is typed is added to `typed`.
// One under a menu bar leaves the menu's Alt and Ctrl keys to it, as the
// daybook's grid does.
struct Typing_cell : Key_taker {
  explicit Typing_cell(std::string& typed, bool under_a_menu = false) : typed(typed), under_a_menu(under_a_menu) {}
  int key(int) override
  {
    if (under_a_menu && Fl::event_state(FL_ALT | FL_CTRL)) return 0;
    typed += Fl::event_text();
    return Fl::event_length() > 0;
  }
  std::string& typed;
  bool under_a_menu;
};

Typing_cell& Action_guard_test::typing_window(std::string& typed)
{
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  auto* const cell = new Typing_cell(typed);
  window.end();
  show(window);
  cell->take_focus();
  return *cell;
}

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
// then; when the posting asks another question first, it goes to that
// question, as it would had it been typed while that was up, and the
// posting's button under the question does not take it.
TEST_F(Action_guard_test, AKeyInTheWaitThatHidesADialogueWaitsForTheActionOrGoesToItsNextQuestion)
{
  struct Case {
    char const* trace;
    bool question_after;
    int posts;
  };
  static Runs posts;
  static bool question_after;
  static int question_got_f10;
  // The print offer, which takes F10 as any key it has no use for.
  struct Print_offer : Dialogue_window {
    Print_offer() : Dialogue_window(200, 80, u8"Udskriv?", false, 20.0) {}
    int handle(int event) override
    {
      if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_F + 10) {
        ++question_got_f10;
        hide();
        return 1;
      }
      return Dialogue_window::handle(event);
    }
  };
  std::function<void()> post = [] {
    count_run(posts, [] {
      if (posts.count == 1)
        Fl::add_timeout(0.2, [](void*) { test_support::run_command("xdotool key --delay 0 Escape F10"); });
      else
        Fl::add_timeout(0.2, [](void*) { hide_shown("Advarsel"); });
      ask("Advarsel", -1.0);
      if (question_after) run_dialogue<Print_offer>();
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
    question_got_f10 = 0;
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
    EXPECT_EQ(question_got_f10, c.question_after ? 1 : 0) << "the question after was not answered by the key";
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
// those typed after them; none reaches it while the action is under way.
TEST_F(Action_guard_test, KeysHeldForAWindowKeepTheirOrder)
{
  static std::string typed;
  static int asked;
  static bool typed_inside;
  static bool in_f10;
  static Window* main_window;
  typed.clear();
  asked = 0;
  typed_inside = in_f10 = false;
  // F10 asks, as a grid's key would; other keys are typed.
  struct Grid : Key_taker {
    int key(int key) override
    {
      if (key == FL_F + 10) {
        ++asked;
        in_f10 = true;
        Fl::add_timeout(0.2, [](void*) {
          // Escape and the keys after it, read in one wait.
          hide_shown("Advarsel");
          read_key(*main_window, '1', "1");
          read_key(*main_window, '2', "2");
        });
        ask("Advarsel", -1.0);
        read_key(*main_window, '3', "3");
        in_f10 = false;
        return 1;
      }
      typed_inside = typed_inside || in_f10;
      typed += Fl::event_text();
      return Fl::event_length() > 0;
    }
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  main_window = &window;
  auto* const grid = new Grid;
  window.end();
  show(window);
  give_keyboard(window);
  grid->take_focus();
  test_support::run_command("xdotool key F10");
  EXPECT_TRUE(run_until([&] { return typed.size() == 3 && !shown_window("Advarsel"); }));
  EXPECT_EQ(typed, "123");
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(typed_inside) << "a key reached the grid inside the action of F10";
}

// F10 typed ahead with the answer to its question and the text after it,
// all held behind an earlier action: the keys after F10 were thrown away by
// the loop of the question F10 opened, where they answer that question and
// then reach the grid, as they would have had they been typed a moment
// later.
TEST_F(Action_guard_test, HeldKeysAnswerTheQuestionAHeldKeyOpensAndThenReachTheGrid)
{
  static std::string typed;
  static int questions;
  static Window* main_window;
  typed.clear();
  questions = 0;
  // F10 asks a question without a time-out, as the daybook's check does.
  struct Grid : Key_taker {
    int key(int key) override
    {
      if (key == FL_F + 10) {
        ++questions;
        ask("Advarsel", -1.0);
        return 1;
      }
      typed += Fl::event_text();
      return Fl::event_length() > 0;
    }
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  main_window = &window;
  auto* const grid = new Grid;
  window.end();
  show(window);
  give_keyboard(window);
  grid->take_focus();
  {
    Under_way const earlier(&window);
    Fl::add_timeout(0.1, [](void*) {
      hide_shown("Posteret");
      for (auto const& [key, text] : {std::pair{FL_F + 10, ""}, std::pair{FL_Escape, "\033"}, std::pair{int('1'), "1"},
                                      std::pair{int('2'), "2"}})
        read_key(*main_window, key, text);
    });
    ask("Posteret", -1.0);
  }
  EXPECT_TRUE(run_until([&] { return typed.size() == 2 && !shown_window("Advarsel"); }))
      << "typed \"" << typed << "\", the question " << (shown_window("Advarsel") ? "still up" : "closed");
  EXPECT_EQ(typed, "12");
  EXPECT_EQ(questions, 1);
}

// A modal window whose loop is a plain one of FLTK's (its own file chooser:
// while shown, wait), a button of which asks a question (its new folder's
// name): keys read in the wait that hid the question waited for the button's
// action, and nothing ever handed them on, nor anything typed after them.
// They go as soon as the window is free, whichever loop waits then.
TEST_F(Action_guard_test, KeysHeldForAWindowInALoopOfFltksOwnGoOnceItIsFree)
{
  static Fl_Window* chooser;
  auto& window = make_window<Fl_Window>(300, 100, "Vælg fil");
  chooser = &window;
  auto* const name = new Fl_Input(100, 10, 150, 25, "Filnavn");
  static std::function<void()> new_folder = [] {
    // X hands the keys to the window that has its focus, the chooser, and
    // FLTK the first of them to the question up.
    Fl::add_timeout(0.1, [](void*) {
      read_key(*chooser, FL_Escape, "\033");
      read_key(*chooser, 'a', "a");
      read_key(*chooser, 'b', "b");
    });
    ask("Ny mappe", 20.0);
  };
  auto* const button = new Button(100, 50, 150, 30, u8"Ny mappe", &new_folder);
  window.end();
  window.set_modal();
  show(window);
  give_keyboard(window);
  name->take_focus();
  static Fl_Widget* pressed;
  pressed = button;
  Fl::add_timeout(0.1, [](void*) { pressed->do_callback(); });
  auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (window.shown() && std::chrono::steady_clock::now() < give_up) {
    Fl::wait(0.05);
    if (std::string_view(name->value()) == "ab") read_key(window, FL_Escape, "\033");
  }
  EXPECT_STREQ(name->value(), "ab");
  EXPECT_FALSE(window.shown()) << "the chooser took no key after its question";
  window.hide();
}

// A drop cannot wait for its answer: on a window whose earlier action waits
// in the wait that hides its dialogue, or on a dialogue under the alert its
// own action shows (FLTK hands drops to a modal dialogue's table under its
// alert), it is refused; on a free window it goes on.
TEST_F(Action_guard_test, ADropOnAWindowWhoseActionWaitsIsRefused)
{
  // Takes every drop, as the daybook's grid and the voucher files' table do.
  struct Drop_taker : Fl_Widget {
    Drop_taker() : Fl_Widget(0, 0, 300, 100) {}
    void draw() override {}
    int handle(int event) override
    {
      return event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_RELEASE || event == FL_DND_LEAVE;
    }
  };
  static Window* main_window;
  static Dialogue_window* files;
  static int refused_under_way;
  static int refused_under_the_alert;
  auto const drop_on = [](Fl_Window& window) {
    Fl::e_x = Fl::e_x_root = 10;
    Fl::e_y = Fl::e_y_root = 10;
    return Extended_dispatcher::dispatch(FL_DND_ENTER, &window) == 0;
  };
  static bool (*drop)(Fl_Window&) = drop_on;
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  new Drop_taker;
  window.end();
  show(window);
  main_window = &window;
  EXPECT_FALSE(drop(window)) << "a free window takes the drop";
  Extended_dispatcher::dispatch(FL_DND_LEAVE, &window);
  {
    Under_way const posting(&window);
    Fl::add_timeout(0.1, [](void*) {
      hide_shown("Advarsel");
      refused_under_way = drop(*main_window);
    });
    ask("Advarsel", -1.0);
  }
  EXPECT_TRUE(refused_under_way);

  auto& dialogue = make_window<Dialogue_window>(200, 80, u8"Bilagsfiler", false, -1.0);
  new Drop_taker;
  dialogue.end();
  show(dialogue);
  files = &dialogue;
  {
    Under_way const renaming(&dialogue);
    Fl::add_timeout(0.1, [](void*) {
      refused_under_the_alert = drop(*files);
      hide_shown("Filnavnet var for langt");
    });
    ask("Filnavnet var for langt", -1.0);
  }
  EXPECT_TRUE(refused_under_the_alert);
  dialogue.hide();
}

// A shortcut of the main window's menu chosen while a chooser holds the
// menu off is held like any other action: one equal to a choice already
// held is that choice.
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
    common_callbacks::safe_menu_callback(menu, &choose);
    common_callbacks::safe_menu_callback(menu, &choose);
    run_held_actions();
    EXPECT_EQ(chosen, 0) << "ran while a handler was under way";
  }
  run_held_actions();
  EXPECT_EQ(chosen, 1);
}

// A menu path typed at full speed (Alt+F, "i" for "Opret sikkerhedskopi",
// "r" for "Enkelt regnskab"), read in one wait: FLTK's menu opens the
// submenu of "i" only once that wait has returned, and looked for "r" in
// the menus up before it, where it is not, and dropped it. The menu takes
// one key a wait: the choice is made, and the key after it reaches the
// window once the menu has closed.
TEST_F(Action_guard_test, AMenuPathTypedInOneGoReachesItsSubmenu)
{
  static int book_backups;
  static int system_backups;
  static std::string typed;
  book_backups = system_backups = 0;
  typed.clear();
  static std::function<void()> back_up_book = [] { ++book_backups; };
  static std::function<void()> back_up_system = [] { ++system_backups; };
  auto& window = make_window<Window>(300, 130, u8"Ravnbok");
  auto* const menu = new Fl_Menu_Bar(0, 0, 300, 25);
  menu->add("&Filer/Opret s&ikkerhedskopi/Enkelt &regnskab", 0, common_callbacks::safe_menu_callback, &back_up_book);
  menu->add("&Filer/Opret s&ikkerhedskopi/S&ystem", 0, common_callbacks::safe_menu_callback, &back_up_system);
  auto* const grid = new Typing_cell(typed, true);
  grid->position(0, 30);
  window.end();
  show(window);
  give_keyboard(window);
  grid->take_focus();
  // xdotool has sent every key before the test reads any.
  test_support::run_command("xdotool key --delay 0 alt+f i r 7");
  EXPECT_TRUE(run_until([&] { return book_backups + system_backups > 0 && !typed.empty(); }, 10.0))
      << "chosen: " << book_backups << " book, " << system_backups << " system; typed \"" << typed << "\"";
  EXPECT_EQ(book_backups, 1);
  EXPECT_EQ(system_backups, 0);
  EXPECT_EQ(typed, "7");
  EXPECT_EQ(Fl::grab(), nullptr) << "the menu stayed open";
}

// A backup's chooser answered and the Escape for its "done" box typed in
// one go: the Escape was held behind the backup and handed to the next
// window up, its wait box, which stopped the backup; digits typed ahead
// vanished in it. A key typed ahead of a wait box waits for the window
// after it.
TEST_F(Action_guard_test, AKeyTypedBeforeAWaitBoxShowedWaitsForTheWindowAfterIt)
{
  static std::string typed;
  static bool done;
  static bool stopped;
  static int done_boxes;
  // F10 starts the work behind its wait box, as a backup does.
  struct Grid : Key_taker {
    int key(int key) override
    {
      if (key == FL_F + 10) {
        run_killable_dialogue<Wait_indicator_dialogue>(std::function<bool()>([] { return done; }),
                                                       u8"Sikkerhedskopiering udføres", true);
        stopped = !done;
        if (!stopped) {
          ++done_boxes;
          ask("Sikkerhedskopiering er udført", -1.0);
        }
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
  typed.clear();
  done = stopped = false;
  done_boxes = 0;
  Fl::add_timeout(0.5, [](void*) { done = true; });
  test_support::run_command("xdotool key --delay 0 F10 Escape 1 2");
  EXPECT_TRUE(run_until([&] { return typed == "12" && !Fl::modal(); })) << "typed \"" << typed << "\"";
  EXPECT_FALSE(stopped);
  EXPECT_EQ(done_boxes, 1);
}

// Keys typed into the running program, tens of milliseconds apart, as the
// backup's box showed: one made a few milliseconds after the box, long
// before anyone could see it, counted as pressed while it showed, went to
// the box and was lost, or stopped the work. A wait box takes only a key a
// person can have aimed at it, judged by when X made it: pressed half a
// second after the box showed and half a second after the key before, and
// that key's release. Every other key waits for the window after it.
TEST_F(Action_guard_test, AWaitBoxTakesOnlyAKeyAPersonAimedAtIt)
{
  // What the grid after the box got: "+a" a press, "-a" a release.
  static std::string got;
  static bool done;
  static bool stopped;
  struct Grid : Fl_Widget {
    Grid() : Fl_Widget(0, 0, 300, 100) {}
    void draw() override {}
    int handle(int event) override
    {
      if (event == FL_FOCUS) return 1;
      if (event != FL_KEYDOWN && event != FL_KEYUP) return 0;
      int const key = Fl::event_key();
      if (event == FL_KEYDOWN && key == FL_F + 10) {
        run_killable_dialogue<Wait_indicator_dialogue>(std::function<bool()>([] { return done; }),
                                                       u8"Sikkerhedskopiering udføres", true);
        stopped = !done;
        return 1;
      }
      if (key < 'a' || key > 'y') return 0;
      got += (event == FL_KEYDOWN ? "+" : "-") + std::string(1, static_cast<char>(key));
      return 1;
    }
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  auto* const grid = new Grid;
  window.end();
  show(window);
  grid->take_focus();

  struct Case {
    char const* trace;
    std::vector<Key_at_the_box> keys;
    bool stopped;
    char const* got;
    // By the request the X server had carried out then.
    bool made_before_it_showed = false;
  };
  Case const cases[] = {
      {"100 ms after it showed", {{true, XK_a, 100}, {false, XK_a, 120}}, false, "+a-a"},
      {"600 ms after it showed, 100 ms after the key before",
       {{true, XK_b, 450}, {false, XK_b, 500}, {true, XK_c, 600}, {false, XK_c, 620}},
       false,
       "+b-b+c-c"},
      {"600 ms after it showed and after a pause: Escape", {{true, XK_Escape, 600}, {false, XK_Escape, 620}}, true, ""},
      {"600 ms after it showed and after a pause: a key it has no use for, and its release",
       {{true, XK_q, 600}, {false, XK_q, 620}},
       false,
       ""},
      {"made before it showed", {{true, XK_a, 600}, {false, XK_a, 620}}, false, "+a-a", true},
  };
  static std::vector<Key_at_the_box> keys;
  static Fl_Window* typed_at;
  typed_at = &window;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    got.clear();
    done = stopped = false;
    keys = c.keys;
    auto const before_it_showed = request_number_now();
    if (c.made_before_it_showed)
      for (auto& key : keys) key.request = before_it_showed;
    when_shown("Sikkerhedskopiering udføres", [](Fl_Window& box) {
      // The work ends then, unless a key stopped it first.
      hand_keys_at_the_box(box, *typed_at, keys, [&box] { done = box.shown(); });
    });
    read_key(window, FL_F + 10);
    EXPECT_EQ(stopped, c.stopped);
    // A key typed once the box has gone comes after every key held for the
    // grid, so that one held is seen whatever the case expects.
    read_key(window, 'y', "y");
    EXPECT_TRUE(run_until([&] { return got.ends_with("+y"); }, 5.0)) << "got \"" << got << "\"";
    EXPECT_EQ(got, c.got + std::string("+y"));
  }
}

// Keys typed at a window whose action is under way, then at another that
// is free: the second went first. Keys keep the order they were typed in,
// whichever window they were typed at.
TEST_F(Action_guard_test, KeysKeepTheirTypedOrderAcrossWindows)
{
  static std::string typed;
  typed.clear();
  auto& busy = make_window<Window>(300, 100, u8"Ravnbok");
  new Typing_cell(typed);
  busy.end();
  show(busy);
  auto& other = make_window<Window>(300, 100, u8"Ravnbok - udskrift");
  new Typing_cell(typed);
  other.end();
  show(other);
  {
    Under_way const posting(&busy);
    // A round of the posting's question, then the keys.
    run_held_actions();
    read_key(busy, '1', "1");
    read_key(other, '2', "2");
    run_held_actions();
    EXPECT_EQ(typed, "") << "a key went ahead of one typed before it";
  }
  run_held_actions();
  EXPECT_EQ(typed, "12");
}

// Keys typed at a dialogue whose action is under way, which closes the
// dialogue as it ends (its OK): they were handed to the dialogue, gone by
// their turn, and lost. A held key goes to the window that has the keyboard
// at its turn: the main window's grid.
TEST_F(Action_guard_test, AHeldKeyGoesToTheWindowThatHasTheKeyboardAtItsTurn)
{
  static std::string typed;
  static Dialogue_window* dialogue;
  typed.clear();
  typing_window(typed);
  auto& files = make_window<Dialogue_window>(200, 80, u8"Bilagsfiler", false, -1.0);
  files.end();
  show(files);
  dialogue = &files;
  {
    Under_way const saving(&files);
    Fl::add_timeout(0.1, [](void*) {
      hide_shown("Advarsel");
      read_key(*dialogue, '4', "4");
      read_key(*dialogue, '2', "2");
    });
    ask("Advarsel", -1.0);
    files.hide();
  }
  EXPECT_TRUE(run_until([&] { return typed.size() == 2; })) << "typed \"" << typed << "\"";
  EXPECT_EQ(typed, "42");
}

// A question that held FLTK's focus takes it along as it closes, and no
// window manager gives it back: FLTK dropped the keys that came to the
// window under it. The dispatch gives that window the keyboard first.
TEST_F(Action_guard_test, AKeyToAWindowWithoutFltksFocusReachesItsFocusWidget)
{
  static std::string typed;
  typed.clear();
  auto& grid = typing_window(typed);
  auto& window = *grid.window();
  Fl::add_timeout(0.1, [](void*) { hide_shown("Advarsel"); });
  ask("Advarsel", -1.0);
  Fl::focus(nullptr);
  read_key(window, '7', "7");
  EXPECT_EQ(typed, "7");
  EXPECT_EQ(Fl::focus(), &grid);
}

// A held key handed to a dialogue, framed as an action of the main window
// X gave it to: the dialogue's own key then ran inside its earlier action,
// in the wait that hid that action's question. It is the action of the
// window that gets it, and waits for the earlier one to end.
TEST_F(Action_guard_test, AKeyHandedToADialogueIsThatDialoguesAction)
{
  static Runs renames;
  static Window* main_window;
  renames = runs_of_all = {};
  // F2 renames a file, which asks first.
  struct Files : Key_taker {
    int key(int key) override
    {
      if (key != FL_F + 2) return 0;
      count_run(renames, [] {
        if (renames.count == 1)
          Fl::add_timeout(0.1, [](void*) {
            hide_shown("Omdøb");
            read_key(*main_window, FL_F + 2);
          });
        else
          Fl::add_timeout(0.1, [](void*) { hide_shown("Omdøb"); });
        ask("Omdøb", -1.0);
      });
      return 1;
    }
  };
  auto& window = make_window<Window>(300, 100, u8"Ravnbok");
  window.end();
  show(window);
  main_window = &window;
  auto& dialogue = make_window<Dialogue_window>(300, 100, u8"Bilagsfiler", false, -1.0);
  auto* const files = new Files;
  dialogue.end();
  show(dialogue);
  files->take_focus();
  // X gives the keys to the main window, which no window manager left.
  read_key(window, FL_F + 2);
  EXPECT_TRUE(run_until([&] { return renames.count == 2 && runs_of_all.under_way == 0; }));
  EXPECT_FALSE(renames.inside_another) << "the second F2 ran inside the first";
  dialogue.hide();
}

// A menu typed ahead with keys it has no use for and the Escape that
// closes it, all read in one go: the menu took one key each wait, from the
// check before the wait slept, and where the key drew nothing the wait
// slept on, the menu open, until some other event came. The menu closes at
// once, and the digits reach the grid.
TEST_F(Action_guard_test, AMenuTypedAheadClosesAtOnce)
{
  static std::string typed;
  typed.clear();
  static std::function<void()> nothing = [] {};
  auto& window = make_window<Window>(300, 130, u8"Ravnbok");
  auto* const menu = new Fl_Menu_Bar(0, 0, 300, 25);
  menu->add("&Filer/&Nyt", 0, common_callbacks::safe_menu_callback, &nothing);
  menu->add("&Filer/&Luk", 0, common_callbacks::safe_menu_callback, &nothing);
  auto* const grid = new Typing_cell(typed, true);
  grid->position(0, 30);
  window.end();
  show(window);
  grid->take_focus();
  // Nothing else wakes the menu's wait: this closes a menu left open.
  static bool left_open;
  left_open = false;
  static auto* const close_it = +[](void*) { left_open = close_open_menu(); };
  Fl::add_timeout(5.0, close_it);
  auto const key = [](unsigned long keysym, int state = 0) {
    return X_key{true, keysym, key_event_stamp().time + 10, request_number_now(), state};
  };
  // The menu opens within this, and reads the keys after Alt+F together.
  hand_x_keys(window, {key(XK_f, FL_ALT), key(XK_z), key(XK_x), key(XK_q), key(XK_w), key(XK_Escape), key(XK_7),
                       key(XK_7), key(XK_7)});
  Fl::remove_timeout(close_it);
  EXPECT_FALSE(left_open) << "the menu waited for other input";
  EXPECT_TRUE(run_until([&] { return typed == "777"; }, 5.0)) << "typed \"" << typed << "\"";
  EXPECT_EQ(Fl::grab(), nullptr);
}

// Keys typed for the desktop's file chooser, which runs a loop of its own,
// acted once it had closed, on windows the user never saw. Those made
// before it closed are forgotten: held ones, and ones the program reads
// only after; a key made after it reaches the window.
TEST_F(Action_guard_test, KeysMadeBeforeTheDesktopsChooserClosedAreForgotten)
{
  static std::string typed;
  typed.clear();
  auto& window = *typing_window(typed).window();
  auto const key = [](unsigned long keysym, unsigned long request) {
    return X_key{true, keysym, key_event_stamp().time + 10, request};
  };
  unsigned long closed_at = 0;
  {
    Under_way const choosing(&window);
    // A round of the chooser's loop, then a key for it, held.
    run_held_actions();
    hand_x_keys(window, {key(XK_1, request_number_now())});
    closed_at = request_number_now();
    forget_keys_made_before(closed_at);
  }
  hand_x_keys(window, {key(XK_2, closed_at - 1)});
  hand_x_keys(window, {key(XK_3, request_number_now())});
  pump();
  EXPECT_EQ(typed, "3");
}
