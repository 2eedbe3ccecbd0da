/*
 * Follows an error or notice from the call that reports it to what the user sees: the wording, the
 * layout of the dialogue, and the dialogues that the installed handlers open. Recoverable errors
 * and notices are raised in this process, with a when_shown() action registered before the
 * dialogue can open, since a call on the GUI thread returns only once its dialogue is closed.
 * Internal errors end the process with status 1, so a child program raises them and the tests read
 * its output and exit status.
 */
#include "ravnbok_gui_base/error_reports.hpp"

#include <chrono>
#include <string>
#include <thread>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>
#include <X11/keysym.h>

#include "quorix/oops.hpp"
#include "quorix/recoverable_error.hpp"
#include "quorix/u8string.hpp"
#include "quorix/user_notice.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/error_dialogue.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;
using namespace std::chrono_literals;

namespace {

using Error_reports_test = test_support::Gui_test;

std::string const internal_title = as_charptr(internal_error_title);
std::string const recoverable_title = as_charptr(recoverable_error_title);

// The error dialogues for one test: the tests after it in the same program
// meet the handlers as they were, where a death test's child met a dialogue
// and waited for it.
class Error_dialogues_for_the_test {
public:
  // The member initialisers have already run and left all three handlers null. The two error
  // handlers are put back first, so that install_error_dialogues() meets them as they were; the
  // notice handler is still null at that point.
  Error_dialogues_for_the_test()
  {
    set_internal_error_handler(internal_);
    set_recoverable_error_handler(recoverable_);
    install_error_dialogues();
  }
  ~Error_dialogues_for_the_test()
  {
    set_internal_error_handler(internal_);
    set_recoverable_error_handler(recoverable_);
    set_user_notice_handler(notice_);
  }
  Error_dialogues_for_the_test(Error_dialogues_for_the_test const&) = delete;
  Error_dialogues_for_the_test& operator=(Error_dialogues_for_the_test const&) = delete;

private:
  // A setter returns the handler it replaces, so setting null is how the present one is learnt.
  // The destructor needs all three values to undo the install.
  internal_error_handler const internal_ = set_internal_error_handler(nullptr);
  recoverable_error_handler const recoverable_ = set_recoverable_error_handler(nullptr);
  user_notice_handler const notice_ = set_user_notice_handler(nullptr);
};

// Gives the contents of the first text display directly under the window, or an empty string if
// there is none. Displays nested in a group are not found.
std::string shown_text(Fl_Window& window)
{
  for (int i = 0; i < window.children(); ++i)
    if (auto* const display = dynamic_cast<Fl_Text_Display*>(window.child(i))) {
      // Fl_Text_Buffer::text() hands over a copy allocated with malloc, which the caller must
      // release with free().
      char* const text = display->buffer()->text();
      std::string result(text);
      std::free(text);
      return result;
    }
  return {};
}

}  // namespace

TEST(Error_reports, TextsOfTheTwoDialogues)
{
  EXPECT_EQ(internal_title, "Ups... Intern fejl! - Ravnbok lukkes");
  EXPECT_EQ(recoverable_title, "Ups... Intern fejl!");
  EXPECT_EQ(as_string_view(internal_error_text("Fejl detekteret i main: x")),
            "Vi beklager!\n\nDu er blevet offer for en håndkodet, intern fejl i Ravnbok\n\n"
            "Kontakt meget gerne support@ravnbok.dk - på forhånd tak!\n\n"
            "Fejlbeskrivelse:\nFejl detekteret i main: x");
  EXPECT_EQ(as_string_view(recoverable_error_text("y")),
            "Vi beklager!\n\nDu er blevet offer for en håndkodet, intern fejl i Ravnbok\n\n"
            "Kontakt meget gerne support@ravnbok.dk - på forhånd tak!\n"
            "Ravnbok vil prøve at rette op på problemet og fortsætte - men der kan være problemer forbundet "
            "hermed.\n\nFejlbeskrivelse:\ny");
}

TEST_F(Error_reports_test, OnlyTheTextGrowsWithTheDialogue)
{
  auto& dialogue = make_window<Error_dialogue>(u8"Ups... Intern fejl!", u8"linje 1\nlinje 2");
  show(dialogue);
  screenshot(dialogue, "error-dialogue");
  auto* const display = dialogue.display();
  EXPECT_EQ(shown_text(dialogue), "linje 1\nlinje 2");
  EXPECT_EQ(display->h(), dialogue.h() - look_and_feel.button_area_height);
  int const display_w = display->w();
  int const display_h = display->h();
  // The button strip is the last child of the dialogue, and the button whose place is compared is
  // the last child of the strip. A widget added after either would make this test measure the
  // wrong one.
  auto* const strip = dialogue.child(dialogue.children() - 1)->as_group();
  ASSERT_NE(strip, nullptr);
  int const ok_x = strip->child(strip->children() - 1)->x();
  dialogue.size(dialogue.w() + 100, dialogue.h() + 80);
  pump();
  EXPECT_EQ(display->w(), display_w + 100);
  EXPECT_EQ(display->h(), display_h + 80);
  EXPECT_EQ(strip->h(), look_and_feel.button_area_height);
  EXPECT_EQ(strip->child(strip->children() - 1)->x(), ok_x);
}

TEST_F(Error_reports_test, RecoverableErrorIsShownOncePerRun)
{
  test_support::Log_capture const log;
  Error_dialogues_for_the_test const dialogues;
  std::string text;
  when_shown(recoverable_title, [&](Fl_Window& window) {
    text = shown_text(window);
    press_return(window);
  });
  recoverable_error("mappe", "bilag mangler");
  EXPECT_EQ(text, as_string_view(recoverable_error_text("Fejl detekteret i mappe: bilag mangler")));

  // Static because an FLTK time-out handler is a plain function pointer, so the lambda cannot
  // capture a local. It is set anew below since a static outlives one run of the test.
  static bool second_shown;
  second_shown = false;
  // Closes a dialogue that should not have come, so that a failure is reported instead of the test
  // waiting in the dialogue's loop.
  Fl_Timeout_Handler const close_any = [](void*) {
    second_shown = Fl::modal() != nullptr;
    if (Fl::modal()) Fl::modal()->hide();
  };
  Fl::add_timeout(1.0, close_any);
  recoverable_error("igen");
  // When no dialogue opens, the call returns before the second is up and the time-out is still
  // armed. Left there, it could hide a dialogue of a later test.
  Fl::remove_timeout(close_any);
  EXPECT_FALSE(second_shown);
  // The second call differs in both place and text, yet adds no entry at error level: the limit is
  // for the run, not for each message.
  EXPECT_EQ(log.at(logging::severity_level::error).size(), 1u);
  EXPECT_TRUE(log.contains("Internal error: Fejl detekteret i mappe: bilag mangler"));
}

// What the user or the disk did (a voucher file deleted outside the program)
// was shown as "Ups... Intern fejl!", once a run, with an apology and a plea
// to write to support.
TEST_F(Error_reports_test, AUserNoticeIsAPlainBoxShownEveryTimeAndNoError)
{
  test_support::Log_capture const log;
  Error_dialogues_for_the_test const dialogues;
  // Quotes, a line break and a trailing space must all come through unchanged. The second round
  // shows that an earlier notice does not silence a later one.
  for (std::string const told : {"I kladdebilagsfiler mangler filen \"a.pdf\"\nhørende til bilag ", "igen"}) {
    SCOPED_TRACE(told);
    std::string text;
    std::string button;
    when_shown("Ravnbok", [&](Fl_Window& window) {
      auto& box = dynamic_cast<Choice_dialogue&>(window);
      text = as_string_view(box.given_text());
      button = box.first_button()->label();
      EXPECT_EQ(box.second_button(), nullptr);
      press_return(window);
    });
    user_notice(told);
    EXPECT_EQ(text, told);
    EXPECT_EQ(button, "Luk");
  }
  EXPECT_TRUE(log.at(logging::severity_level::error).empty());
  EXPECT_TRUE(log.contains("User notice: igen"));
}

TEST_F(Error_reports_test, RecoverableErrorOfAWorkerIsShownByTheGuiThread)
{
  // The GUI thread holds FLTK's lock while it joins the worker. A worker that waited for the lock
  // or for the dialogue to be closed would never finish, so recoverable_error() has to hand the
  // report over and return.
  Fl::lock();
  Error_dialogues_for_the_test const dialogues;
  std::thread worker([] { recoverable_error("uploader", "kø beskadiget"); });
  worker.join();
  std::string text;
  when_shown(recoverable_title, [&](Fl_Window& window) {
    text = shown_text(window);
    window.hide();
  });
  // The dialogue opens only once this loop handles events, which is why when_shown() can be
  // registered after the join.
  EXPECT_TRUE(run_until([&] { return !text.empty(); }));
  EXPECT_NE(text.find("Fejl detekteret i uploader: kø beskadiget"), std::string::npos);
  Fl::unlock();
}

TEST(Internal_error, OnTheGuiThreadShowsTheDialogueAndEndsWithOneAfterReturn)
{
  test_support::Child_process child({INTERNAL_ERROR_CHILD, "gui"});
  // The child's first line is the X window id of its dialogue, used below to read the title and to
  // send the key.
  auto const id = child.read_line(20s);
  ASSERT_TRUE(id) << child.error_output();
  ASSERT_FALSE(id->empty());
  EXPECT_EQ(test_support::run_command("xdotool getwindowname " + *id), internal_title + "\n");
  // An empty result means that the child is still running; any exit status, zero included, would
  // fail here.
  EXPECT_FALSE(child.wait(300ms)) << "ended before the dialogue was closed";
  test_support::Gui_test::send_key_press(std::stoul(*id), XK_Return);
  EXPECT_EQ(child.wait(20s), 1);
}

TEST(Internal_error, OnAWorkerEndsWithOneWithoutWaitingForTheGui)
{
  test_support::Child_process child({INTERNAL_ERROR_CHILD, "worker"});
  // Nothing here closes a dialogue, so a child that waited for one would exceed the 20 seconds.
  EXPECT_EQ(child.wait(20s), 1);
  EXPECT_EQ(child.error_output(),
            internal_title + "\nFejl detekteret i worker: intern konsistenscheck ikke opfyldt:\njob != nullptr\n");
}

TEST(Internal_error, InTheAbortSignalHandlerEndsWithOne)
{
  test_support::Child_process child({INTERNAL_ERROR_CHILD, "abort"});
  EXPECT_EQ(child.wait(20s), 1);
  EXPECT_EQ(child.error_output(), internal_title + "\nabort() blev kaldt\n");
}
