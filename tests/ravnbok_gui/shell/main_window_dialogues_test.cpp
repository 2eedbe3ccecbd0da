/*
 * Drives the main window's menu actions through real dialogues and checks what they leave behind
 * in the book, the user's files and the shown view. A test first queues timers that wait for the
 * coming boxes, then picks a menu entry; the handler blocks in its dialogue's event loop, and the
 * timers fire there to read and answer it. The queueing must therefore come before the pick. The
 * fixture puts a counting handler in place of the daybook view, so a count of 1 means the action
 * left the view and came back once, and 0 that it ran over the view. Books are opened anew from
 * disk where a test has to prove that something was stored or that a lock was let go.
 */
#include <gtest/gtest.h>

#include "ravnbok_gui/shell/main_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/fl_draw.H>

#include "quorix/platform.hpp"
#include "ravnbok_engine/daybook_check.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/shell/book_close_dialogue.hpp"
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"
#include "ravnbok_gui/shell/edit_settings_dialogue.hpp"
#include "ravnbok_gui/shell/edit_zoom_level_dialogue.hpp"
#include "ravnbok_gui/shell/main_window_dialogue_runners.hpp"
#include "ravnbok_gui/shell/post_close_entries.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"
#include "tests/ravnbok_gui/shell/main_window_access.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

namespace fs = std::filesystem;

// Stand-ins for the dialogues their own families build: they note that the
// menu reached them, with what.
namespace quorix {
namespace {
// Globals because the runners below have fixed signatures and get no fixture to write to. They
// outlive a test, so SetUp resets them.
int record_invoice_runs = 0;
int new_invoice_runs = 0;
std::u8string account_sheets_title;
}  // namespace

// The runners stand outside the unnamed namespace: with internal linkage the window's handlers
// could not be linked to them.
void run_record_invoice_dialogue(Book&, General_settings const&, Temporary_settings&) { ++record_invoice_runs; }
void run_new_invoice_dialogue(Book&, Ravnbok_installation_files const&, General_settings const&) { ++new_invoice_runs; }
void run_print_account_sheets_dialogue(Book&, std::u8string& title) { account_sheets_title = title; }
}  // namespace quorix

namespace {

using namespace quorix;
using namespace shell_test;
using Access = Main_window_test_access;

// Not reset by SetUp, so it holds the latest path from whichever test last used remember_opened.
fs::path last_opened;
// Takes the launcher's place: it starts no program and drops the failure callback, so a call
// through it reports no failure.
void remember_opened(fs::path const& path, opener_failure const&) { last_opened = path; }

// One awaited box. It travels through FLTK's timer as a bare pointer, and try_box owns it in the
// end: it is freed when the box is found or when the waiting is given up.
struct Box_step {
  std::string title;
  std::function<void(Fl_Window&)> step;
  int tries = 0;
};

// The message boxes share the bare title "Ravnbok" with the main window
// between two views: only a box counts.
void try_box(void* data)
{
  // Still unowned here: as long as the timer is armed again, the same object must live on for the
  // next try.
  auto* const pending = static_cast<Box_step*>(data);
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    // The label is tested for null before the comparison, since a std::string may not be compared
    // with a null pointer.
    if (window->shown() && dynamic_cast<Choice_dialogue*>(window) && window->label() &&
        pending->title == window->label()) {
      // Ownership is taken before the step runs, so the object is freed also if the step throws.
      // The timer is not armed again on this path, so a step answers one box only.
      std::unique_ptr<Box_step> const done(pending);
      done->step(*window);
      return;
    }
  }
  // 1500 tries 0.02 s apart give the box about 30 seconds to appear. The try that brings the count
  // to 1500 falls through to the failure below.
  if (++pending->tries < 1500) return Fl::repeat_timeout(0.02, try_box, data);
  std::unique_ptr<Box_step> const done(pending);
  // After the failure is noted every modal window is hidden. Without that a handler waiting in an
  // unexpected dialogue would not return, and the test would hang instead of failing.
  ADD_FAILURE() << "no box \"" << done->title << "\" was shown";
  while (auto* const modal = Fl::modal()) modal->hide();
}

// Returns at once; the step runs later from the event loop. Several may wait at the same time, as
// for the question and the closing message of a year's close, since each timer carries its own
// title and count.
void when_box_shown(std::string title, std::function<void(Fl_Window&)> step)
{
  Fl::add_timeout(0.02, try_box, new Box_step{std::move(title), std::move(step)});
}

// Hides, and counts, every window with the title shown while it lives.
class Window_watch {
public:
  // The timer holds a pointer to this object, which is why the destructor removes it and copying
  // is deleted: a copy would have no timer of its own.
  explicit Window_watch(std::string title) : title_(std::move(title)) { Fl::add_timeout(0.02, tick, this); }
  ~Window_watch() { Fl::remove_timeout(tick, this); }
  Window_watch(Window_watch const&) = delete;
  Window_watch& operator=(Window_watch const&) = delete;

  // Ticks that found the window. A test expecting 0 proves that the dialogue did not turn up
  // during the watch.
  int seen = 0;

private:
  static void tick(void* data)
  {
    auto* const self = static_cast<Window_watch*>(data);
    if (auto* const window = test_support::Gui_test::shown_window(self->title_)) {
      ++self->seen;
      // Hiding ends a modal dialogue's loop, so a dialogue that should not have come gives a
      // failed count and not a test that stands still.
      window->hide();
    }
    Fl::repeat_timeout(0.02, tick, data);
  }

  std::string title_;
};

// Fixture with one window over the test's own home folder. Tests put a book into it directly, pick
// entries with choose and read daybook_shown to see whether the view was rebuilt.
class Main_window_dialogues : public Shell_test {
protected:
  void SetUp() override
  {
    Shell_test::SetUp();
    record_invoice_runs = new_invoice_runs = 0;
    account_sheets_title.clear();
  }

  // Opens the window without a book. The daybook action is replaced by writing through the pointer
  // that handler_of gives, so the menu entry and the window's own way back to the daybook both
  // reach the counting version.
  Ravnbok_main_window& open_window()
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general, temporary, uploader, u8"");
    pump();
    // The daybook view is another family's: a stand-in that counts.
    *window.handler_of(Menu_command::show_daybook) = [&window, this] {
      ++daybook_shown;
      // The old view is left before the new one is noted, the order a real view change has to keep
      // as well; the title and the state then match a shown daybook.
      window.leave_current_view();
      window.now_showing(now_showing_type::daybook);
    };
    return window;
  }

  // As opening a book does: the book in the window, its daybook shown.
  Ravnbok_main_window& open_window(Book book)
  {
    auto& window = open_window();
    put(window, std::move(book));
    return window;
  }

  // Swaps the book under an open window. The book is already open when it comes in, so a caller
  // who wants the same name again must first drop the old one and remove its folder.
  void put(Ravnbok_main_window& window, Book book)
  {
    // The old book goes out through the window's own routine before the new one is moved in, so
    // its lock is released and its folder can be opened again.
    window.drop_current_book();
    Access::book(window) = std::move(book);
    (*window.handler_of(Menu_command::show_daybook))();
    // The handler just run has made the count 1. Zeroing it here lets a test count only what its
    // own menu action does.
    daybook_shown = 0;
  }

  // Finds the entry by its handler and not by its label or place. The reference points into the
  // bar's menu array, so it is fetched anew for each use and not kept across a rebuild of the
  // window.
  static Fl_Menu_Item const& item(Ravnbok_main_window& window, Menu_command command)
  {
    auto* const bar = window.get_menu_bar();
    return bar->menu()[find_menu_index(*bar, window.handler_of(command))];
  }

  // As the user picks the entry; an inactive one cannot be picked.
  static void choose(Ravnbok_main_window& window, Menu_command command)
  {
    auto const& entry = item(window, command);
    // A failed assertion leaves only this function; the test itself goes on after the call.
    ASSERT_TRUE(entry.active()) << entry.label();
    // Runs the entry's callback on the spot and returns when the handler does, with the dialogues
    // it ran already answered.
    window.get_menu_bar()->picked(&entry);
  }

  // Presses the box's button with this label and keeps the box's text.
  static void answer_box_with(std::string const& title, std::string const& button, std::string* text = nullptr)
  {
    // The label is captured by value because the step runs after this function has returned. The
    // text is captured as a pointer, so the caller's string must live until the box is answered.
    when_box_shown(title, [button, text](Fl_Window& box) {
      // The text is read before the click, which may close the box.
      if (text) *text = shown_text(box);
      auto* const pressed = labelled(box, button);
      ASSERT_NE(pressed, nullptr) << button;
      click(*pressed);
    });
  }

  // Answers with Return, thus with the box's default button. Unlike in answer_box_with, the text
  // pointer may not be null.
  void answer_alert(std::string const& title, std::string* text)
  {
    when_box_shown(title, [text](Fl_Window& box) {
      *text = shown_text(box);
      press_return(box);
    });
  }

  // Runs of the daybook handler since the last put.
  int daybook_shown = 0;
  Ravnbok_installation_files installation{u8"ravnbok", home.path(), u8"Ravnbok version 1.0.22, Linux\n",
                                          u8"Ravnbok version 1.0.22, Linux"};
  // Declared ahead of uploader, whose constructor takes it: members are constructed in the order
  // of their declaration.
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general};
};

TEST_F(Main_window_dialogues, TemporaryPermissionsChangeTheDaybookCheckForTheRunOnly)
{
  auto& window = open_window(create());
  std::vector<Daybook_entry> const first_day = {
      {u8"1", u8"2024-01-01", u8"Husleje", u8"1100", u8"", u8"100,00", u8"", u8"b"}};
  // A reference to the window's own book, so the check after the dialogue proves that the
  // permission reaches a book already open.
  auto& book = Access::book(window);
  EXPECT_THROW(book.check(first_day, nullptr), Journal::daybook_error);
  // The settings file need not exist yet. A missing file reads as empty text, so the comparison at
  // the end also notices if the dialogue created one with content.
  auto const settings = [&] {
    auto const file = home / "indstillinger.csv";
    return fs::exists(file) ? test_support::read_file(file) : std::string();
  };
  auto const settings_before = settings();

  when_shown("Ravnbok - midlertidige indstillinger", [](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_settings_dialogue&>(window);
    // First and last day, and entries older than the late-entry limit.
    dialogue.check_boxes()[1]->value(1);
    dialogue.check_boxes()[3]->value(1);
    click(*labelled(dialogue, "&Gem"));
  });
  choose(window, Menu_command::temporary_settings);

  EXPECT_TRUE(temporary.allow_first_and_last_day);
  EXPECT_TRUE(temporary.allow_late_entries);
  EXPECT_NO_THROW(book.check(first_day, nullptr));
  EXPECT_EQ(settings(), settings_before);
  // Back where the user was; back again does nothing.
  EXPECT_EQ(daybook_shown, 1);
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  // Nothing is left to go back to, so the handler is not run a second time and the count stays 1.
  window.show_previous();
  EXPECT_EQ(daybook_shown, 1);
}

TEST_F(Main_window_dialogues, AnotherZoomRebuildsTheWindowAtItsSizeAndStoresIt)
{
  // look_and_feel is shared by the whole process; without the restore the larger zoom would reach
  // the tests that run after this one.
  Scoped_look_and_feel_change const restore_zoom;
  auto& window = open_window(create());
  int const width = window.w();
  int const text_size = window.get_menu_bar()->textsize();

  // Only queues the answer, so it has to be called ahead of choose. The label is copied into the
  // step, which runs after pick has returned.
  auto const pick = [](std::string label) {
    when_shown("Ravnbok - Større/mindre tekst", [label](Fl_Window& window) {
      labelled<Fl_Radio_Round_Button>(window, label)->setonly();
      click(*labelled(window, "&Gem"));
    });
  };
  pick("&almindelig");
  choose(window, Menu_command::zoom_level);
  pump();
  EXPECT_EQ(daybook_shown, 0) << "the same size leaves the view alone";
  EXPECT_EQ(window.w(), width);

  pick("&endnu større");
  choose(window, Menu_command::zoom_level);
  pump();
  EXPECT_EQ(look_and_feel.zoom_factor.value(), 1.4);
  EXPECT_EQ(user_files.get_zoom_factor().value(), 1.4);
  // A second files object on the same folder has to read the factor from disk, which the object
  // the window used would not prove.
  EXPECT_EQ(Ravnbok_user_files(home.path(), u8"", u8"").get_zoom_factor().value(), 1.4);
  EXPECT_EQ(daybook_shown, 1);
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  // As large as the screen allows, and on it.
  EXPECT_EQ(window.w(), std::min(look_and_feel.panel_width, Fl::w()));
  EXPECT_EQ(window.h(), std::min(look_and_feel.panel_height + look_and_feel.menu_bar_height, Fl::h()));
  EXPECT_LE(window.x() + window.w(), Fl::w());
  // Needs a screen wider than the window was at first; on a narrower one the width is cut to the
  // screen's and could not grow.
  EXPECT_GT(window.w(), width);
  // Fetched after the zoom change, as the rebuild may have made a new bar. The old text size was
  // kept as a number for the same reason.
  auto& bar = *window.get_menu_bar();
  EXPECT_GT(bar.textsize(), text_size);
  EXPECT_EQ(bar.h(), look_and_feel.menu_bar_height);

  // Nothing clipped: the bar and the view area fit the window, and the
  // menus' titles fit the bar at the new text size.
  expect_laid_out(window);
  fl_font(bar.textfont(), bar.textsize());
  // Adds up the room the titles need: the width of each label plus two text sizes of padding, so
  // at text size 20 a title 60 wide counts as 100. next() steps over a submenu's content, which
  // keeps the walk on the top level. The font must be set first, since fl_width and fl_height
  // measure with the current one.
  int titles = 0;
  for (auto const* entry = bar.menu(); entry && entry->label(); entry = entry->next())
    titles += static_cast<int>(fl_width(entry->label())) + 2 * bar.textsize();
  EXPECT_LE(titles, bar.w());
  EXPECT_GE(bar.h(), fl_height());
  screenshot(window, "largest-zoom");
}

TEST_F(Main_window_dialogues, AboutBoxAndAutomaticBackupRunOverTheShownView)
{
  auto& window = open_window(create());
  std::string about_text;
  when_shown("Ravnbok - Om Ravnbok", [&](Fl_Window& box) {
    screenshot(box, "about");
    box.hide();
  });
  choose(window, Menu_command::help_about);
  when_shown("Ravnbok - opsætning af automatisk sikkerhedskopiering", [](Fl_Window& box) { box.hide(); });
  choose(window, Menu_command::setup_autobackup);
  // These two dialogues do not leave the view, so there is no way back to count, and the title
  // still names the daybook. Leaving it would have cut the title down to "Ravnbok".
  EXPECT_EQ(daybook_shown, 0);
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Kassekladde");
}

TEST_F(Main_window_dialogues, HelpOpensTheInstalledPageAndSaysWhenItCannot)
{
  auto& window = open_window();
  auto const previous = set_file_launcher(remember_opened);
  choose(window, Menu_command::help_help);
  // The real launcher is put back before the rest of the test, which needs it to look for xdg-open
  // itself.
  set_file_launcher(previous);
  EXPECT_EQ(last_opened, installation.help_file_path());
  EXPECT_EQ(last_opened.filename(), "Ravnbok.html");

  test_support::Temp_dir no_programs;
  // With an empty folder as the whole search path no xdg-open can be found, whatever the machine
  // has installed.
  test_support::Scoped_env path("PATH", no_programs.path().string());
  std::string text;
  answer_alert("Ravnbok", &text);
  choose(window, Menu_command::help_help);
  auto const page = "\"" + installation.help_file_path().string() + "\"";
  EXPECT_EQ(text, "Hjælpesiden kunne ikke åbnes i en browser. Du finder den i " + page + ".\n\nFilen " + page +
                      " kunne ikke vises:\nProgrammet \"xdg-open\", der åbner filer i deres program, findes ikke "
                      "på maskinen");

  // An opener that starts but finds no browser ends after the handler has
  // returned; the program still says so, as it would have said nothing.
  Fl::lock();
  // Exit code 3 is what the message at the end must repeat. The script also needs the execute
  // permission set below to count as a program.
  test_support::write_file(no_programs / "xdg-open",
                           "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
  fs::permissions(no_programs / "xdg-open", fs::perms::owner_all);
  // The script's folder comes first, so it is found ahead of an installed xdg-open. This second
  // change of PATH is undone before the first, as locals are destroyed in reverse order.
  test_support::Scoped_env const shell("PATH", no_programs.path().string() + ":/usr/bin:/bin");
  // The loop below waits for this string to be filled. The text left from the first message would
  // end the wait at once.
  text.clear();
  answer_alert("Ravnbok", &text);
  choose(window, Menu_command::help_help);
  // The handler has already returned, so no dialogue loop is running. The test must turn the event
  // loop itself for the late message to appear and for the queued answer to find it.
  EXPECT_TRUE(test_support::eventually([&] {
    Fl::wait(0.01);
    return !text.empty();
  }));
  EXPECT_EQ(text, "Hjælpesiden kunne ikke åbnes i en browser. Du finder den i " + page + ".\n\nFilen " + page +
                      " kunne ikke vises:\nProgrammet \"xdg-open\", der åbner filer i deres program, fandt intet "
                      "program at vise den med (fejlkode 3)");
}

TEST_F(Main_window_dialogues, PrintPrintsTheShownViewAndAFailureIsShown)
{
  auto& window = open_window(create());
  int printed = 0;
  Access::print_current_view(window) = [&] { ++printed; };
  choose(window, Menu_command::print);
  EXPECT_EQ(printed, 1);

  // The exception's text must reach the box unchanged, and the exception itself must not get out
  // of the menu callback.
  Access::print_current_view(window) = [] { throw std::runtime_error("Printeren svarer ikke"); };
  std::string text;
  answer_alert("Fejl ved udskrift", &text);
  choose(window, Menu_command::print);
  EXPECT_EQ(text, "Printeren svarer ikke");

  // Without a view there is nothing to print.
  window.leave_current_view();
  // No answer is queued here: the printing function set last throws, so if it were still run, its
  // alert would have nobody to close it.
  choose(window, Menu_command::print);
  EXPECT_EQ(window.get_showing(), now_showing_type::none);
}

TEST_F(Main_window_dialogues, AYearClosedThroughTheMenuGivesTheNewBookAndClosesTheOld)
{
  auto& window = open_window(closable());
  EXPECT_TRUE(item(window, Menu_command::book_close).active());

  // Declining changes nothing, not even the view.
  answer_box_with("Ravnbok", "Nej, fortryd (Esc)");
  choose(window, Menu_command::book_close);
  EXPECT_EQ(daybook_shown, 0);
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);

  // One pick leads through three windows in turn: the question, the close dialogue and the closing
  // message. All three answers are queued beforehand, as choose does not return between them.
  std::string question, done;
  answer_box_with("Ravnbok", "Ja, afslu&t regnskabet", &question);
  when_shown("Ravnbok - Ravn ApS 2024 - Afslut regnskab", [](Fl_Window& dialogue) { press_return(dialogue); });
  std::string icon;
  when_box_shown("Regnskabet er afsluttet", [&](Fl_Window& box) {
    done = shown_text(box);
    icon = label_of(dynamic_cast<Choice_dialogue&>(box).icon_widget());
    press_return(box);
  });
  choose(window, Menu_command::book_close);

  EXPECT_EQ(question, u8string_to_string(year_end_close_question));
  EXPECT_EQ(done, u8string_to_string(year_end_close_done_text(u8"Ravn ApS 2024", u8"Ravn ApS 2025")));
  // A success was shown with the alert's red "!".
  EXPECT_EQ(icon, "i");
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  EXPECT_FALSE(Access::book(window).is_valid());
  EXPECT_FALSE(item(window, Menu_command::book_close).active());

  // Both folders are free again; the opening entries balance, the profit
  // landing on the carried result.
  Book const old_book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024"));
  EXPECT_TRUE(old_book.is_closed());
  // Opening succeeds only if the window has let go of the new book too. The two lines below share
  // number and date and carry 1.000,00 in opposite amount columns, so they cancel out.
  Book const new_book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2025"));
  std::vector<Daybook_entry> const opening = {
      {u8"1", u8"2025-01-01", u8"overført", u8"5820", u8"", u8"1.000,00", u8"", u8""},
      {u8"1", u8"2025-01-01", u8"overført", u8"7000", u8"", u8"", u8"1.000,00", u8""}};
  EXPECT_EQ(new_book.cget_daybook(), opening);
}

// The display lost while the year's close is told lets go of both books:
// the new one was still held under the message, its lock left behind.
TEST_F(Main_window_dialogues, ADisplayLostUnderTheYearEndMessageLetsGoOfBothBooks)
{
  auto& window = open_window(closable());
  answer_box_with("Ravnbok", "Ja, afslu&t regnskabet");
  when_shown("Ravnbok - Ravn ApS 2024 - Afslut regnskab", [](Fl_Window& dialogue) { press_return(dialogue); });
  std::vector<std::string> free;
  // The step runs while the message is still on screen, inside the handler that closes the year.
  // That is the moment when both books could still be held.
  when_box_shown("Regnskabet er afsluttet", [&](Fl_Window& box) {
    // The bound is an absolute point in time on the steady clock, not a duration.
    window.close_without_display(std::chrono::steady_clock::now() + work_stop_bound);
    for (auto const* name : {u8"Ravn ApS 2024", u8"Ravn ApS 2025"}) {
      // An exception must not leave the step through FLTK's event loop, so a book still locked
      // becomes a failure with its reason, and the other name is tried as well.
      try {
        // Lives for one pass only, so the test's own lock is gone again before the box is
        // answered.
        Book const opened(user_files, general, temporary, std::u8string(name));
        free.push_back(u8string_to_string(opened.get_book_name()));
      } catch (std::exception const& e) {
        ADD_FAILURE() << e.what();
      }
    }
    // The box still has to be closed, or choose below would not return.
    press_return(box);
  });
  choose(window, Menu_command::book_close);
  EXPECT_EQ(free, (std::vector<std::string>{"Ravn ApS 2024", "Ravn ApS 2025"}));
}

TEST_F(Main_window_dialogues, ABookThatMayNotBeClosedIsRefusedAndTheViewComesBack)
{
  auto book = closable();
  // One line not yet posted is enough to bar the close of a book that could otherwise be closed.
  book.update_daybook({{u8"5", u8"2024-12-01", u8"Husleje", u8"", u8"", u8"", u8"", u8""}});
  auto& window = open_window(std::move(book));
  std::string text;
  // No answer is queued for the close dialogue: the refusal follows directly on the question.
  answer_box_with("Ravnbok", "Ja, afslu&t regnskabet");
  answer_alert("Fejl ved afslutning af regnskab", &text);
  choose(window, Menu_command::book_close);
  EXPECT_EQ(text,
            "Kassekladden indeholder poster, der ikke er bogførte;\n- du skal bogføre posterne eller slette dem,\n"
            "før du kan afslutte regnskabet");
  // A declined question leaves the count at 0; a refusal comes after the view was left, so here it
  // is rebuilt once.
  EXPECT_EQ(daybook_shown, 1);
  EXPECT_TRUE(Access::book(window).is_valid());
  EXPECT_FALSE(Access::book(window).is_closed());
}

// Adds the old year's late entries and a folder outside the home folder to carry them through.
class Post_close_entries_menu : public Main_window_dialogues {
protected:
  // The old year, closed, with three entries posted after the close.
  Book closed_with_late_entries()
  {
    auto book = create();
    book.set_closed();
    book.append_post_close_daybook_entries(lines);
    return book;
  }

  // The last line holds the characters a semicolon-separated file can go wrong on: the separator
  // itself, quotation marks and letters outside ASCII. Comparing whole lines after the round trip
  // shows that they survive.
  std::vector<Daybook_entry> const lines = {
      {u8"90", u8"2024-12-30", u8"Husleje", u8"1100", u8"", u8"10,00", u8"", u8"b"},
      {u8"91", u8"2024-12-30", u8"Salg", u8"1000", u8"S", u8"", u8"20,00", u8"b"},
      {u8"92", u8"2024-12-31", u8"Salg æøå; \"citat\"", u8"1000", u8"S", u8"", u8"30,00", u8"b"}};
  test_support::Temp_dir out;
};

TEST_F(Post_close_entries_menu, ExportedAndImportedIntoTheNextYearTheyAreTheSameLines)
{
  auto& window = open_window(closed_with_late_entries());
  std::string proposed;
  auto const file = out / "til 2025.csv";
  when_shown("Vælg filnavn og placering for kladdeposter til overførsel", [&](Fl_Window& chooser) {
    // The proposed name is read before the choice replaces it.
    proposed = test_support::chooser_file_name(chooser);
    test_support::choose_in_chooser(chooser, file);
  });
  choose(window, Menu_command::post_close_entries_export);

  auto const name = fs::path(proposed).filename().string();
  EXPECT_TRUE(name.ends_with(" efterposteringer fra Ravn ApS 2024")) << name;
  // The suffix is 35 bytes long and 15 more stand before it, so the whole name has 50. What those
  // 15 are is not checked.
  EXPECT_EQ(name.size(), std::string(" efterposteringer fra Ravn ApS 2024").size() + 15) << name;
  EXPECT_EQ(read_daybook(file, 4), lines);
  EXPECT_TRUE(fs::exists(out / "til 2025.csv.checksum"));
  // Once written to the file the entries leave the book, which also makes the menu entry inactive.
  // They can thus not be exported twice.
  EXPECT_FALSE(Access::book(window).has_post_close_daybook_entries());
  EXPECT_FALSE(item(window, Menu_command::post_close_entries_export).active());
  EXPECT_EQ(user_files.get_latest_post_close_entries_save_directory(), out.path());
  EXPECT_EQ(daybook_shown, 1);

  // The next year's book, with a line of its own already typed.
  auto next = create(u8"Ravn ApS 2025");
  std::vector<Daybook_entry> const typed = {{u8"1", u8"2025-01-02", u8"Varekøb", u8"1100", u8"", u8"", u8"", u8""}};
  next.update_daybook(typed);
  // Dropping the 2024 book here is what lets it be opened from disk at the end of the test.
  put(window, std::move(next));
  answer_box_with("Ravnbok", "Fors&tået, fortsæt");
  when_shown("Vælg fil med kladdeposter, der skal indlæses",
             [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
  choose(window, Menu_command::daybook_entries_import);

  // Imported lines go after those already typed, in the file's order and with their numbers 90 to
  // 92 kept.
  auto expected = typed;
  expected.insert(expected.end(), lines.begin(), lines.end());
  EXPECT_EQ(Access::book(window).cget_daybook(), expected);
  EXPECT_EQ(Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024")).has_post_close_daybook_entries(),
            false);
  EXPECT_EQ(daybook_shown, 1);
}

// The two choosers of post-close entries started in their folder as the
// window's thread looked at it, where a share that has stopped answering
// held the window for good, and so did the folder chosen, as it was
// remembered. Each start folder is asked behind "Venter på folderen" now,
// at "Afbryd" the chooser starts without it, and the folder chosen is
// remembered without a look.
TEST_F(Post_close_entries_menu, TheFoldersOnAShareThatStoppedAnsweringAreAskedBehindABox)
{
  test_support::Temp_dir shared;
  user_files.set_latest_post_close_entries_save_directory(shared.path());
  auto& window = open_window(closed_with_late_entries());
  // Created after the folder is stored and the window open, so the two looks counted at the end
  // belong to the two menu actions.
  test_support::Hung_share share;
  auto const file = out / "til 2025.csv";
  // The folder the chooser proposed a name in.
  auto const folder_of = [](std::string const& proposed) { return fs::path(proposed).parent_path().string(); };
  std::string exported_from;
  test_support::after_afbryd_at_the_box("Vælg filnavn og placering for kladdeposter til overførsel", exported_from,
                                        file);
  choose(window, Menu_command::post_close_entries_export);
  // After "Afbryd" the export's chooser starts somewhere other than the remembered folder, and the
  // export still goes through.
  EXPECT_NE(folder_of(exported_from), shared.path().string());
  EXPECT_EQ(read_daybook(file, 4), lines);
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::latest_post_close_entries_save_key), out.path());

  put(window, create(u8"Ravn ApS 2025"));
  std::string imported_from;
  answer_box_with("Ravnbok", "Fors&tået, fortsæt");
  test_support::after_afbryd_at_the_box("Vælg fil med kladdeposter, der skal indlæses", imported_from, file);
  choose(window, Menu_command::daybook_entries_import);
  // The import would have started in the folder the export remembered. That one is held as well,
  // so the chooser falls back to the home directory.
  EXPECT_EQ(folder_of(imported_from), std::getenv("HOME"));
  EXPECT_EQ(Access::book(window).cget_daybook(), lines);
  // The share holds every look: the folder remembered is asked as well.
  EXPECT_EQ(share.looks(), 2);
}

TEST_F(Post_close_entries_menu, ACancelledExportKeepsTheEntriesAndForgetsTheFolder)
{
  user_files.set_latest_post_close_entries_save_directory(out.path());
  auto& window = open_window(closed_with_late_entries());
  when_shown("Vælg filnavn og placering for kladdeposter til overførsel",
             [](Fl_Window& chooser) { test_support::cancel_chooser(chooser); });
  choose(window, Menu_command::post_close_entries_export);
  EXPECT_TRUE(fs::is_empty(out.path()));
  EXPECT_TRUE(user_files.get_latest_post_close_entries_save_directory().empty());
  EXPECT_EQ(daybook_shown, 1);
  // The window's lock must go before the book can be opened again below, which shows that the
  // entries are still on disk and not only in memory.
  window.drop_current_book();
  EXPECT_TRUE(Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024")).has_post_close_daybook_entries());
}

// Reading a file that is no daybook file used to import nothing in silence.
TEST_F(Post_close_entries_menu, AFileThatCannotBeReadIsReportedAndNothingIsImported)
{
  std::vector<Daybook_entry> const typed = {{u8"1", u8"2025-01-02", u8"Varekøb", u8"1100", u8"", u8"", u8"", u8""}};
  auto book = create(u8"Ravn ApS 2025");
  book.update_daybook(typed);
  auto& window = open_window(std::move(book));

  // Declining asks for no file.
  answer_box_with("Ravnbok", "Afbryd (Esc)");
  choose(window, Menu_command::daybook_entries_import);
  // Unlike with the year's close, declining here comes back through the view: the count is 1, not
  // 0.
  EXPECT_EQ(daybook_shown, 1);

  // With gone_once_chosen the file exists while it is picked and is removed right after, so the
  // chooser accepts it and only the opening fails.
  struct Case {
    std::string bytes;
    bool gone_once_chosen;
    std::string message;
  };
  // The second case starts with the byte order mark of UTF-16. Its literal is split in two because
  // a hex escape takes in as many hex digits as follow, and "b" is one.
  Case const cases[] = {
      {"bilag;dato\n", true, "fejl ved åbning af filen"},
      {"\xff\xfe" "b", false,
       "Filen er i UTF-16 format (det, Microsoft kalder \"Unicode\"). Dette understøttes ikke - brug venligst UTF-8"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    auto const file = out / "efterposteringer.csv";
    // Written in each pass, since the first case removes the file.
    test_support::write_file(file, c.bytes);
    std::string text;
    answer_box_with("Ravnbok", "Fors&tået, fortsæt");
    when_shown("Vælg fil med kladdeposter, der skal indlæses", [&](Fl_Window& chooser) {
      test_support::choose_in_chooser(chooser, file);
      if (c.gone_once_chosen) fs::remove(file);
    });
    answer_alert("Fejl ved indlæsning af fil med kladdeposter", &text);
    // No put comes between the passes, so the count is zeroed by hand.
    daybook_shown = 0;
    choose(window, Menu_command::daybook_entries_import);
    EXPECT_EQ(text, c.message);
    EXPECT_EQ(Access::book(window).cget_daybook(), typed);
    EXPECT_EQ(daybook_shown, 1);
  }
}

TEST_F(Main_window_dialogues, DebtorHandlersRefuseWriteProtectedAndClosedBooksWithTheirTexts)
{
  std::string const long_closed =
      "Regnskabet er afsluttet!\nHvis du har glemt at registrere en faktura, må du gøre dette 'manuelt'\n"
      "det vil sige i kassekladden og uden om debitormodulet. (Tal med din revisor!)\n"
      "I Ravnboks standardkontoplan ('den HELT STORE') findes en hjælpekonto\n"
      "til formålet: konto 56001, 'Efterposteringer debitorsystem'\n";
  // The handlers are called through member pointers and not through the menu, so whether their
  // entries are active plays no part.
  struct Case {
    std::string name;
    void (Ravnbok_main_window::*handler)();
    std::string closed_text;
  };
  Case const cases[] = {
      {"record_invoice", &Ravnbok_main_window::record_invoice, long_closed},
      {"issue_invoice", &Ravnbok_main_window::issue_invoice, "Regnskabet er afsluttet!\n"},
      {"edit_company_information", &Ravnbok_main_window::edit_company_information, "Regnskabet er afsluttet!\n"},
  };
  auto& window = open_window();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Write protection is told first, also for a closed book.
    for (bool const read_only : {true, false}) {
      // A new book of the same name in each of the six passes. It is closed in all of them; only
      // the write protection differs, which is how its precedence shows.
      auto book = create(u8"Ravn ApS 2024", true);
      book.set_closed();
      if (read_only) book.set_read_only(true);
      put(window, std::move(book));
      std::string text;
      answer_alert("Ravnbok", &text);
      (window.*c.handler)();
      EXPECT_EQ(text, read_only ? "Regnskabet er skrivebeskyttet!" : c.closed_text);
      EXPECT_EQ(daybook_shown, 1);
      // The book must be dropped before its folder is removed, and the folder removed before the
      // next pass can create the name again.
      window.drop_current_book();
      user_files.remove_book_folder(u8"Ravn ApS 2024");
    }
  }
  // Neither runner may have been reached in the refused passes. The counts of 1 further down rely
  // on this zero.
  EXPECT_EQ(record_invoice_runs + new_invoice_runs, 0);

  put(window, create(u8"Ravn ApS 2024", true));
  window.record_invoice();
  window.issue_invoice();
  EXPECT_EQ(record_invoice_runs, 1);
  EXPECT_EQ(new_invoice_runs, 1);
  EXPECT_EQ(daybook_shown, 2);
  when_shown("Ravnbok - Redigér faste fakturadata - Ravn ApS 2024", [](Fl_Window& dialogue) {
    press_escape(dialogue);
  });
  choose(window, Menu_command::edit_company_information);
  EXPECT_EQ(daybook_shown, 3);

  // Printing account sheets runs over the view and does not come back to it, so the count stays at
  // 3.
  window.print_accounts_handler();
  EXPECT_EQ(account_sheets_title, u8"Ravnbok - Ravn ApS 2024 - Udskriv kontokort fra-til");
  EXPECT_EQ(daybook_shown, 3) << "the view stays";
}

TEST_F(Main_window_dialogues, DebtorActivationRunsItsDialogueOnlyForAWritableOpenBook)
{
  std::string const title = "Ravnbok - Ravn ApS 2024 - Aktivér debitorregnskab";
  auto& window = open_window();
  struct Case {
    bool closed;
    bool read_only;
    std::string text;
  };
  Case const cases[] = {{true, true, "Regnskabet er skrivebeskyttet!"}, {true, false, "Regnskabet er afsluttet!\n"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto book = create();
    if (c.closed) book.set_closed();
    if (c.read_only) book.set_read_only(true);
    put(window, std::move(book));
    // Lives for one pass. It must be gone before the last part of the test, where the same
    // dialogue is expected and would otherwise be hidden by the watch.
    Window_watch dialogue(title);
    std::string text;
    answer_alert("Ravnbok", &text);
    choose(window, Menu_command::activate_debtor_accounting);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(dialogue.seen, 0);
    EXPECT_EQ(daybook_shown, 1);
    window.drop_current_book();
    user_files.remove_book_folder(u8"Ravn ApS 2024");
  }

  // The counterpart to the refusals: with an open, writable book the dialogue does come, and
  // Escape leaves the debtor accounting unused.
  put(window, create());
  when_shown(title, [](Fl_Window& dialogue) { press_escape(dialogue); });
  choose(window, Menu_command::activate_debtor_accounting);
  EXPECT_FALSE(Access::book(window).debtor_accounting_is_used());
  EXPECT_EQ(daybook_shown, 1);
}

}  // namespace
