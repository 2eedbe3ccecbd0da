// Raises an internal error the way the program meets one, for the tests
// that watch the process end: "gui" on the GUI thread (it prints the error
// dialogue's X window id once the dialogue is up), "worker" on a worker
// thread while the GUI thread runs its loop, "abort" through a SIGABRT
// handler.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <FL/Fl.H>
#include <FL/x.H>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_gui_base/error_reports.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/window.hpp"

using namespace quorix;

namespace {

void announce_dialogue(void*)
{
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (window->shown() && window->visible() && window->label() &&
        std::string_view(window->label()) == as_charptr(internal_error_title)) {
      std::printf("%lu\n", static_cast<unsigned long>(fl_xid(window)));
      std::fflush(stdout);
      return;
    }
  }
  Fl::repeat_timeout(0.05, announce_dialogue);
}

void on_abort(int) { internal_error_in_signal_handler("abort() blev kaldt"); }

}  // namespace

int main(int argc, char** argv)
{
  std::string_view const mode = argc > 1 ? argv[1] : "";
  Fl::lock();
  look_and_feel = program_look_and_feel(non_negative_double(1.0, {}));
  look_and_feel.init_fltk_colours();
  install_error_dialogues();
  Fl::event_dispatch(Extended_dispatcher::dispatch);
  if (mode == "gui") {
    Fl::add_timeout(0.05, announce_dialogue);
    oops::precondition(false, "gui_thread", "1 == 2");
  }
  if (mode == "worker") {
    quorix::Window window(200, 100, u8"Ravnbok");
    window.end();
    window.show();
    // The worker's error must end the process while the GUI thread waits.
    std::thread worker([] { oops::consistency_check(false, "worker", "job != nullptr"); });
    worker.detach();
    Fl::run();
  }
  if (mode == "abort") {
    std::signal(SIGABRT, on_abort);
    std::abort();
  }
  return 2;
}
