#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <FL/Fl.H>

#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"

namespace quorix {
namespace {

struct Work_under_way {
  std::atomic<bool>& done;
  std::atomic<bool>& cancel;
  std::function<void()> const& let_go;
};

// The innermost last; GUI thread only.
std::vector<Work_under_way> works_under_way;

}  // namespace

void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> const& work, Wait_box const& box,
                         std::function<bool()> const& stop_asked, Wait_box const& stopping,
                         std::function<void()> const& let_go)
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
  works_under_way.push_back({done, cancel, let_go});
  On_scope_exit const ended([] { works_under_way.pop_back(); });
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

bool stop_work_behind_wait_box(std::chrono::steady_clock::time_point give_up)
{
  for (auto const& work : works_under_way) work.cancel = true;
  bool all_ended = true;
  for (auto const& work : works_under_way) {
    while (!work.done && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Ended work no longer uses what was held for it.
    if (work.done && work.let_go)
      work.let_go();
    else if (!work.done)
      all_ended = false;
  }
  return all_ended;
}

}  // namespace quorix
