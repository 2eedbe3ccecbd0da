#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <FL/Fl.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"

namespace quorix {
namespace {

struct Work_under_way {
  std::atomic<bool>& done;
  std::atomic<bool>& cancel;
  std::function<void()> const& let_go;
  bool cancellable;
  bool& stopped_by_the_close;
};

// The innermost last; GUI thread only.
std::vector<Work_under_way> works_under_way;
// The flags that end the waits of wait_behind_box; GUI thread only.
std::vector<bool*> waits_under_way;

}  // namespace

Stopped_by_the_close::Stopped_by_the_close() : user_cancel("afbrudt, da Ravnbok lukkes") {}

Stopped_by_the_close::~Stopped_by_the_close() = default;

void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> const& work, Wait_box const& box,
                         std::function<bool()> const& stop_asked, Wait_box const& stopping,
                         std::function<void()> const& let_go)
{
  std::atomic<bool> done = false;
  std::atomic<bool> cancel = false;
  bool stopped_by_the_close = false;
  // Once the work is joined, the last to go.
  On_scope_exit const unmarked([&cancel] { forget_cancel_for_the_close(&cancel); });
  std::packaged_task<void()> task([&] {
    // Set on every way out, so the wait box always closes.
    On_scope_exit const finished([&done] {
      done = true;
      Fl::awake();
    });
    work(&cancel);
  });
  auto result = task.get_future();
  works_under_way.push_back({done, cancel, let_go, box.cancellable && stop_asked, stopped_by_the_close});
  On_scope_exit const ended([] { works_under_way.pop_back(); });
  std::thread worker(std::move(task));
  // Should anything on this thread throw, the work is still stopped and
  // joined: a thread that outlives its scope ends the program.
  On_scope_exit const joined([&] {
    if (!worker.joinable()) return;
    cancel = true;
    worker.join();
  });

  // The box goes once the work is asked to stop: by the user, or by a
  // close, which never shows it again.
  std::function<bool()> const ended_or_stopping = [&] { return done || cancel; };
  while (!done && !cancel) {
    run_killable_dialogue<Wait_indicator_dialogue>(ended_or_stopping, box.title, box.text, box.cancellable);
    if (!done && !cancel && box.cancellable && stop_asked && stop_asked()) cancel = true;
  }
  while (!done) run_killable_dialogue<Wait_indicator_dialogue>(&done, stopping.title, stopping.text, false);
  worker.join();
  try {
    result.get();
  } catch (user_cancel const&) {
    if (stopped_by_the_close) throw Stopped_by_the_close();
    throw;
  }
}

bool wait_behind_box(std::function<bool()> const& ended, Wait_box const& box)
{
  bool stopped_by_the_close = false;
  waits_under_way.push_back(&stopped_by_the_close);
  On_scope_exit const over([] { waits_under_way.pop_back(); });
  run_killable_dialogue<Wait_indicator_dialogue>(std::function<bool()>([&] { return stopped_by_the_close || ended(); }),
                                                 box.title, box.text, box.cancellable);
  return !stopped_by_the_close && ended();
}

bool ask_work_to_stop_for_a_close()
{
  bool under_way = false;
  for (auto& work : works_under_way) {
    if (work.done) continue;
    under_way = true;
    if (!work.cancellable || work.cancel) continue;
    logging::Log_info() << "the close stops the work under way";
    work.stopped_by_the_close = true;
    cancel_for_the_close(work.cancel);
  }
  for (auto* const stopped : waits_under_way) {
    if (!*stopped) logging::Log_info() << "the close stops the wait under way";
    *stopped = true;
    under_way = true;
  }
  return under_way;
}

bool stop_work_behind_wait_box(std::chrono::steady_clock::time_point give_up)
{
  for (auto const& work : works_under_way)
    if (!work.cancel) cancel_for_the_close(work.cancel);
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
