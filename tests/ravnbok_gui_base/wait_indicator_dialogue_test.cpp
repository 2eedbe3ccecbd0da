#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;
using namespace std::chrono_literals;

namespace {

using Wait_test = test_support::Gui_test;

std::string label_of(Fl_Widget const* widget) { return widget && widget->label() ? widget->label() : ""; }

// Samples the box every 20 ms while it is up: the texts it showed and how
// often the GUI thread came round (counted for the worker to see too).
struct Sampler {
  std::vector<std::string> texts;
  std::atomic<std::size_t> frames = 0;
  std::atomic<int> ticks = 0;
  Wait_indicator_dialogue* box = nullptr;

  static void tick(void* data)
  {
    auto& self = *static_cast<Sampler*>(data);
    ++self.ticks;
    auto const text = label_of(self.box->text_widget());
    if (self.texts.empty() || self.texts.back() != text) self.texts.push_back(text);
    self.frames = self.texts.size();
    Fl::repeat_timeout(0.02, tick, data);
  }
};

}  // namespace

TEST_F(Wait_test, AnimatesWhileAWorkerRunsAndTheGuiStaysResponsive)
{
  std::atomic<bool> done{false};
  Sampler sampler;
  when_shown("Forbereder fjernsikkerhedskopiering", [&](Fl_Window& window) {
    sampler.box = &dynamic_cast<Wait_indicator_dialogue&>(window);
    screenshot(window, "wait");
    Fl::add_timeout(0.02, Sampler::tick, &sampler);
  });
  // The work lasts until the box has shown a few frames and the GUI thread
  // has come round many times, however fast the machine.
  std::thread worker([&] {
    auto const limit = std::chrono::steady_clock::now() + 30s;
    while ((sampler.frames < 4 || sampler.ticks < 25) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(5ms);
    done = true;
    Fl::awake();
  });
  run_killable_dialogue<Wait_indicator_dialogue>(&done, u8"Forbereder fjernsikkerhedskopiering",
                                                 u8"Køen af regnskaber gøres klar", false);
  worker.join();
  Fl::remove_timeout(Sampler::tick, &sampler);

  // The frames follow each other in their order, from the first.
  std::vector<std::string> const frames = {".....Vent", "....Vent.", "...Vent..", "..Vent...", ".Vent....",
                                           "Vent.....", "ent.....V", "nt.....Ve", "t.....Ven"};
  ASSERT_GE(sampler.texts.size(), 3u);
  for (std::size_t i = 0; i < sampler.texts.size(); ++i)
    EXPECT_EQ(sampler.texts[i], "Køen af regnskaber gøres klar\n" + frames[i % frames.size()]) << i;
  // A GUI thread blocked by the worker would have come round a few times.
  EXPECT_GE(sampler.ticks, 25);
  EXPECT_EQ(shown_window("Forbereder fjernsikkerhedskopiering"), nullptr);
}

TEST_F(Wait_test, OnlyACancellableBoxClosesOnEscape)
{
  auto& fixed = make_window<Wait_indicator_dialogue>(u8"Vent", false);
  fixed.end();
  show(fixed);
  EXPECT_EQ(fixed.first_button(), nullptr);
  EXPECT_EQ(label_of(fixed.text_widget()), "\n.....Vent");
  press_escape(fixed);
  EXPECT_TRUE(fixed.shown());
  fixed.hide();

  struct Case {
    char const* name;
    std::function<void(Wait_indicator_dialogue&)> act;
  };
  Case const cases[] = {{"Escape", [](auto& box) { press_escape(box); }},
                        {"Enter", [](auto& box) { press_return(box); }},
                        {"button", [](auto& box) { click(*box.first_button()); }}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto& box = make_window<Wait_indicator_dialogue>(u8"Vent", u8"Sikkerhedskopierer", true);
    box.end();
    show(box);
    ASSERT_NE(box.first_button(), nullptr);
    EXPECT_EQ(label_of(box.first_button()), "Afbryd (Esc)");
    if (std::string(c.name) == "button") screenshot(box, "cancellable");
    c.act(box);
    EXPECT_FALSE(box.shown());
  }
}

// A box whose kill flag was already set is built and destroyed unshown; its
// animation time-out then called into freed memory.
TEST_F(Wait_test, BoxDestroyedUnshownLeavesNoAnimationBehind)
{
  std::atomic<bool> const done{true};
  run_killable_dialogue<Wait_indicator_dialogue>(&done, u8"Vent", u8"Arbejder", false);
  {
    auto box = std::make_unique<Wait_indicator_dialogue>(u8"Vent", true);
    box->end();
  }
  Fl::wait(0.5);
  Fl::wait(0.5);
}
