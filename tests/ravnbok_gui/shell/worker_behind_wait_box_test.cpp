#include <gtest/gtest.h>

#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quorix/user_cancel.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace quorix {
namespace {

using namespace std::chrono_literals;

class Worker_behind_wait_box : public test_support::Gui_test {
protected:
  // Work that runs until it is released or sees the cancel flag, and then
  // waits for the release all the same, so the stopping box can be seen.
  std::function<void(std::atomic<bool> const*)> work_until_released()
  {
    return [this](std::atomic<bool> const* cancel) {
      while (!released && !*cancel) std::this_thread::sleep_for(5ms);
      saw_cancel = cancel->load();
      while (!released) std::this_thread::sleep_for(5ms);
      check_cancel(cancel);
    };
  }
  static void press_afbryd(Fl_Window& box) { click(*dynamic_cast<Choice_dialogue&>(box).first_button()); }

  std::atomic<bool> released = false;
  std::atomic<bool> saw_cancel = false;
  Wait_box const box{u8"Arbejder", u8"", true};
  // The close sequence's two-line text: a wait box's text must fit its label.
  Wait_box const stopping{u8"Stopper", u8"Sikkerhedskopiering afbrydes\n(kan tage lidt tid)", false};
};

TEST_F(Worker_behind_wait_box, ReturnsWhenTheWorkEndsAndPassesOnWhatItThrew)
{
  when_shown("Arbejder", [&](Fl_Window& shown) {
    screenshot(shown, "wait-box");
    released = true;
  });
  run_behind_wait_box(work_until_released(), box);
  EXPECT_FALSE(saw_cancel);
  EXPECT_EQ(shown_window("Arbejder"), nullptr);

  EXPECT_THROW_MSG(run_behind_wait_box([](auto) { throw std::runtime_error("Disken er fuld"); }, box),
                   std::runtime_error, "Disken er fuld");
}

// "Afbryd (Esc)" asks first; a "no" shows the box again, a "yes" sets the
// flag and shows the stopping box until the work has ended.
TEST_F(Worker_behind_wait_box, AfbrydAsksAndOnlyAYesStopsTheWork)
{
  std::vector<std::string> seen;
  int asked = 0;
  when_shown("Arbejder", [&](Fl_Window& shown) { press_afbryd(shown); });
  auto const stop_asked = [&](auto const&) {
    ++asked;
    if (asked == 1) when_shown("Arbejder", [&](Fl_Window& shown) { press_escape(shown); });
    return asked == 2;
  };
  when_shown("Stopper", [&](Fl_Window& shown) {
    seen.push_back("stopper");
    screenshot(shown, "stopping");
    // Escape does not close it; only the end of the work does.
    press_escape(shown);
    EXPECT_TRUE(shown.shown());
    released = true;
  });
  EXPECT_THROW_MSG(run_behind_wait_box(work_until_released(), box, stop_asked, stopping), user_cancel,
                   "afbrudt af bruger");
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(saw_cancel);
  EXPECT_EQ(seen, std::vector<std::string>{"stopper"});
}

// The work may end while the question is open: a "yes" then stops nothing
// and the work's result stands.
TEST_F(Worker_behind_wait_box, WorkThatEndsWhileTheQuestionIsOpenStandsWhateverTheAnswer)
{
  std::atomic<bool> finished = false;
  when_shown("Arbejder", [&](Fl_Window& shown) { press_afbryd(shown); });
  auto const stop_asked = [&](auto const&) {
    released = true;
    EXPECT_TRUE(run_until([&] { return finished.load(); }));
    return true;
  };
  run_behind_wait_box(
      [&](std::atomic<bool> const*) {
        while (!released) std::this_thread::sleep_for(5ms);
        finished = true;
      },
      box, stop_asked, stopping);
  EXPECT_TRUE(finished);
}

// The question that "Afbryd" opens stayed up after the work had ended
// behind it, waiting for an answer that could stop nothing. It is given
// the work's end, and closes by itself then, as if answered no: the work's
// own result stands.
TEST_F(Worker_behind_wait_box, TheQuestionOfAfbrydClosesByItselfWhenTheWorkEnds)
{
  static bool left_up;
  left_up = false;
  static auto* const close_it = +[](void*) {
    if (auto* const question = shown_window("Ravnbok")) {
      left_up = true;
      question->hide();
    }
  };
  when_shown("Arbejder", [&](Fl_Window& shown) { press_afbryd(shown); });
  when_shown("Ravnbok", [&](Fl_Window&) {
    released = true;
    Fl::add_timeout(10.0, close_it);
  });
  int answer = -1;
  auto const stop_asked = [&](std::atomic<bool> const& ended) {
    answer = user_choice(u8"Afbryd sikkerhedskopiering?", u8"Nej (Esc)", u8"&Ja", u8"", -1, &ended);
    return answer == 2;
  };
  run_behind_wait_box(work_until_released(), box, stop_asked, stopping);
  Fl::remove_timeout(close_it);
  EXPECT_FALSE(left_up) << "the question stayed up after the work had ended";
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(saw_cancel);
}

// Once the display is lost, the work under way is asked to stop and waited
// for, with no box shown, and what the caller held for it is let go of, so
// that its books go before the program ends, the work's own share too (a
// copy of the work kept by the caller held a book's lock on). Without work
// under way nothing is waited for.
TEST_F(Worker_behind_wait_box, TheWorkUnderWayStopsWhenTheDisplayIsLost)
{
  EXPECT_TRUE(stop_work_behind_wait_box(std::chrono::steady_clock::now()));
  std::atomic<bool> ended = false;
  bool let_go = false;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> const watched = held;
  when_shown("Arbejder", [&](Fl_Window&) {
    EXPECT_TRUE(stop_work_behind_wait_box(std::chrono::steady_clock::now() + 60s));
    EXPECT_TRUE(ended) << "returned before the work ended";
    EXPECT_TRUE(let_go);
    EXPECT_TRUE(watched.expired()) << "what the work held outlived it";
  });
  run_behind_wait_box(
      [&, held](std::atomic<bool> const* cancel) {
        while (!*cancel) std::this_thread::sleep_for(5ms);
        EXPECT_FALSE(let_go) << "let go of while the work ran";
        ended = true;
      },
      box, {}, {}, [&] {
        let_go = true;
        held.reset();
      });
  EXPECT_TRUE(ended);
}

// Work that does not stop keeps a lost display waiting no longer than the
// bound, and what it holds stays with it. It once waited without end for a
// restore, which never looked at the flag.
TEST_F(Worker_behind_wait_box, WorkThatDoesNotStopIsWaitedForOnlyUntilTheBound)
{
  bool let_go = false;
  when_shown("Arbejder", [&](Fl_Window&) {
    auto const give_up = std::chrono::steady_clock::now() + 200ms;
    EXPECT_FALSE(stop_work_behind_wait_box(give_up));
    EXPECT_GE(std::chrono::steady_clock::now(), give_up);
    EXPECT_FALSE(let_go);
    released = true;
  });
  run_behind_wait_box([this](std::atomic<bool> const*) { while (!released) std::this_thread::sleep_for(5ms); }, box, {},
                      {}, [&] { let_go = true; });
  EXPECT_FALSE(let_go);
}

// Work asked to stop that never looks at the flag again (held in the
// kernel by a share that has stopped answering) kept the stopping box up
// for good, with no way out but to kill the program. Once the bound has
// passed it is left running: the box goes, the stop is told as a stop, and
// what the work holds stays with it until it ends, not let go of under it;
// the log tells when it has.
TEST_F(Worker_behind_wait_box, WorkThatDoesNotStopWithinTheBoundIsLeftRunningWithWhatItHolds)
{
  test_support::Log_capture const log;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> const watched = held;
  bool let_go = false;
  bool stopping_shown = false;
  when_shown("Arbejder", [&](Fl_Window& shown) {
    when_shown("Stopper", [&](Fl_Window&) { stopping_shown = true; });
    press_afbryd(shown);
  });
  EXPECT_THROW_MSG(run_behind_wait_box(
                       [this, held = std::move(held)](std::atomic<bool> const*) {
                         while (!released) std::this_thread::sleep_for(5ms);
                       },
                       box, [](auto const&) { return true; }, stopping, [&] { let_go = true; }),
                   user_cancel, "afbrudt af bruger");
  EXPECT_TRUE(stopping_shown);
  EXPECT_EQ(shown_window("Stopper"), nullptr);
  EXPECT_TRUE(work_left_running());
  EXPECT_FALSE(let_go);
  EXPECT_FALSE(watched.expired()) << "what the work holds went from under it";
  EXPECT_FALSE(log.contains("the work left running has ended"));
  released = true;
  EXPECT_TRUE(run_until([] { return !work_left_running(); }));
  EXPECT_TRUE(watched.expired()) << "the work ended, and kept what it held";
  EXPECT_TRUE(log.contains("the work left running has ended"));
}

}  // namespace
}  // namespace quorix
