// A share that has stopped answering, as the program's look at a folder
// meets it: every stat through the system-call seam (only the look whether
// a folder is there takes that way) waits until the share answers again,
// with no end of its own. The share answers when the object goes, which
// waits for the workers left to it before the seam is let go of.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_gui/shell/folder_question.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace test_support {

class Hung_share {
public:
  Hung_share() = default;
  ~Hung_share()
  {
    answer();
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (quorix::folder_questions_unanswered() > 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(quorix::folder_questions_unanswered(), 0) << "a look at a folder did not end";
  }
  Hung_share(Hung_share const&) = delete;
  Hung_share& operator=(Hung_share const&) = delete;

  // From now on every look answers at once, those that wait too.
  void answer() { hung_ = false; }
  // How many looks came.
  int looks() const { return looks_; }

private:
  std::atomic<bool> hung_ = true;
  std::atomic<int> looks_ = 0;
  quorix::system_calls::scoped_fault_hook const hook_{[this](quorix::system_calls::call call) {
    if (call != quorix::system_calls::call::stat) return 0;
    ++looks_;
    while (hung_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
  }};
};

// While it lives, every file chooser asks whether its start folder is
// there as the program's window makes it ask: on a worker, behind
// "Venter på folderen".
class Start_folders_asked_behind_a_box {
public:
  Start_folders_asked_behind_a_box() { quorix::test_start_folders_behind_wait_box(); }
  ~Start_folders_asked_behind_a_box() { quorix::test_start_folders_with({}); }
  Start_folders_asked_behind_a_box(Start_folders_asked_behind_a_box const&) = delete;
  Start_folders_asked_behind_a_box& operator=(Start_folders_asked_behind_a_box const&) = delete;
};

// At "Venter på folderen" its "Afbryd (Esc)", then at the chooser of the
// title: the name it proposes, its folder first, noted in `opened_in`, and
// `chosen` chosen in it, or the chooser cancelled when none is given.
inline void after_afbryd_at_the_box(std::string chooser_title, std::string& opened_in,
                                    std::filesystem::path chosen = {})
{
  Gui_test::when_shown("Venter på folderen", [chooser_title = std::move(chooser_title), &opened_in,
                                              chosen = std::move(chosen)](Fl_Window& box) {
    Gui_test::press_escape(box);
    Gui_test::when_shown(chooser_title, [&opened_in, chosen](Fl_Window& chooser) {
      opened_in = chooser_file_name(chooser);
      if (chosen.empty())
        cancel_chooser(chooser);
      else
        choose_in_chooser(chooser, chosen);
    });
  });
}

}  // namespace test_support
