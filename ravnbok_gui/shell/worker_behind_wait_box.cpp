#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

#include <future>
#include <thread>

#include <FL/Fl.H>

#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"

namespace quorix {

void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> const& work, Wait_box const& box,
                         std::function<bool()> const& stop_asked, Wait_box const& stopping)
{
  std::atomic<bool> done = false;
  std::atomic<bool> cancel = false;
  std::packaged_task<void()> task([&] {
    // Set on every way out, so the wait box always closes.
    On_scope_exit const finished([&done] {
      done = true;
      Fl::awake();
    });
    work(&cancel);
  });
  auto result = task.get_future();
  std::thread worker(std::move(task));
  // Should anything on this thread throw, the work is still stopped and
  // joined: a thread that outlives its scope ends the program.
  On_scope_exit const joined([&] {
    if (!worker.joinable()) return;
    cancel = true;
    worker.join();
  });

  while (!done && !cancel) {
    run_killable_dialogue<Wait_indicator_dialogue>(&done, box.title, box.text, box.cancellable);
    if (!done && box.cancellable && stop_asked && stop_asked()) cancel = true;
  }
  while (!done) run_killable_dialogue<Wait_indicator_dialogue>(&done, stopping.title, stopping.text, false);
  worker.join();
  result.get();
}

}  // namespace quorix
