/*
 * Checks that posted actions wait for the callback that posted them and then run in the order of
 * posting, that the callback helpers pass over a missing or empty action, and that an exception
 * escaping a button or a posted action ends the process with exit code 1. Tests on the fixture
 * have FLTK send its events through Extended_dispatcher::dispatch; the fatal cases run in a child
 * process whose error output is matched.
 */
#include "ravnbok_gui_base/extended_dispatcher.hpp"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

class Dispatcher_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    Fl::event_dispatch(Extended_dispatcher::dispatch);
  }
  void TearDown() override
  {
    // FLTK keeps one dispatch function for the whole process, so without this the dispatcher would
    // stay installed for later tests.
    Fl::event_dispatch(nullptr);
    Gui_test::TearDown();
  }
};

// EXPECT_EXIT matches its pattern against the child's standard error, so the log lines have to be
// written there.
void to_stderr(std::string const& line, logging::severity_level)
{
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

TEST_F(Dispatcher_test, PostedActionsRunInOrderAfterTheCallbackThatPostedThem)
{
  std::vector<std::string> order;
  // The nested post is made while "first" runs, when "second" is already queued, so it comes out
  // last, as the fourth entry.
  std::function<void()> action = [&] {
    Extended_dispatcher::post([&] {
      order.push_back("first");
      Extended_dispatcher::post([&] { order.push_back("posted by first"); });
    });
    Extended_dispatcher::post([&] { order.push_back("second"); });
    order.push_back("callback done");
  };
  auto& window = make_window<Window>(200, 100, u8"Ravnbok");
  auto* const button = new Button(10, 10, 80, 30, u8"Gem", &action);
  window.end();
  show(window);
  click(*button);
  EXPECT_TRUE(run_until([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<std::string>{"callback done", "first", "second", "posted by first"}));
}

TEST(Common_callbacks, CallTheActionOnlyWhenThereIsOne)
{
  int calls = 0;
  std::function<void()> action = [&] { ++calls; };
  std::function<void()> empty;
  common_callbacks::general(nullptr, nullptr);
  common_callbacks::general(nullptr, &empty);
  common_callbacks::timer(nullptr);
  common_callbacks::general(nullptr, &action);
  common_callbacks::timer(&action);
  EXPECT_EQ(calls, 2);
}

TEST(Menu_callbacks_blocker, CountsWhileItLives)
{
  EXPECT_EQ(common_callbacks::block_menu_callbacks, 0);
  {
    Menu_callbacks_blocker const outer;
    Menu_callbacks_blocker const inner;
    EXPECT_EQ(common_callbacks::block_menu_callbacks, 2);
  }
  EXPECT_EQ(common_callbacks::block_menu_callbacks, 0);
}

TEST_F(Dispatcher_test, ExceptionEscapingAButtonIsFatalAndNamesTheEvent)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::function<void()> action = [] { throw std::runtime_error("kontoen findes ikke"); };
  auto& window = make_window<Window>(200, 100, u8"Ravnbok");
  auto* const button = new Button(10, 10, 80, 30, u8"Gem", &action);
  window.end();
  EXPECT_EXIT(
      {
        logging::logging_control::control.add_log_function(to_stderr);
        show(window);
        click(*button);
      },
      testing::ExitedWithCode(1),
      "dispatcher: kontoen findes ikke, event was FL_RELEASE\\(2\\)(.|\n)*"
      "Fejl detekteret i my_dispatcher: kontoen findes ikke");
}

TEST_F(Dispatcher_test, ExceptionEscapingAPostedActionIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Posting only queues the action; the wait lets it run. Were the exception swallowed, the block
  // would end without exiting and the test would fail.
  EXPECT_EXIT(
      {
        Extended_dispatcher::post([] { throw std::runtime_error("bogen er lukket"); });
        Fl::wait(0.1);
      },
      testing::ExitedWithCode(1), "Fejl detekteret i dispatcher timeout_handler: bogen er lukket");
}
