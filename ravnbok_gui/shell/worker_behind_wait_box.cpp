#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>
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
// How the waits of wait_behind_box were stopped, while they wait; GUI
// thread only.
std::vector<Wait_outcome*> waits_under_way;

// Works left running that have not ended.
std::atomic<int> left_running = 0;

// What the GUI thread shares with the worker, held by both: work left
// running keeps it, and what its work captured, for as long as it runs.
struct Shared_work {
  explicit Shared_work(std::function<void(std::atomic<bool> const*)> work) : work(std::move(work)) {}

  std::function<void(std::atomic<bool> const*)> work;
  std::atomic<bool> done = false;
  std::atomic<bool> cancel = false;
  // Whichever comes first, the worker's end or the GUI thread's leaving it,
  // settles who lets go of the mark of the close on `cancel`.
  enum class Fate { running, ended, left };
  std::atomic<Fate> fate = Fate::running;

  // Called by the worker as its last use of anything but its own.
  void worker_ends()
  {
    auto running = Fate::running;
    if (fate.compare_exchange_strong(running, Fate::ended)) return;
    // Nobody waits for it to tell its end: the log does.
    logging::Log_info() << "the work left running has ended";
    forget_cancel_for_the_close(&cancel);
    --left_running;
  }
  // False when the worker has just ended: it is joined as usual.
  bool leave()
  {
    ++left_running;
    auto running = Fate::running;
    if (fate.compare_exchange_strong(running, Fate::left)) return true;
    --left_running;
    return false;
  }
};

}  // namespace

Stopped_by_the_close::Stopped_by_the_close() : user_cancel("afbrudt, da Ravnbok lukkes") {}

Stopped_by_the_close::~Stopped_by_the_close() = default;

void run_behind_wait_box(std::function<void(std::atomic<bool> const* cancel)> work, Wait_box const& box,
                         std::function<bool(std::atomic<bool> const& ended)> const& stop_asked,
                         Wait_box const& stopping,
                         std::function<void()> const& let_go)
{
  auto const shared = std::make_shared<Shared_work>(std::move(work));
  auto& done = shared->done;
  auto& cancel = shared->cancel;
  bool stopped_by_the_close = false;
  bool left = false;
  // Once the work is joined, the last to go; work left running forgets the
  // mark itself when it ends, so that it still logs its stop as the close's.
  On_scope_exit const unmarked([&] {
    if (!left) forget_cancel_for_the_close(&cancel);
  });
  std::packaged_task<void()> task([&state = *shared] {
    // Set on every way out, so the wait box always closes; what the work
    // captured goes first, so that it is let go of once the work is seen
    // to have ended.
    On_scope_exit const finished([&state] {
      state.work = nullptr;
      state.done = true;
      Fl::awake();
    });
    state.work(&state.cancel);
  });
  auto result = task.get_future();
  bool const cancellable = box.cancellable && stop_asked;
  works_under_way.push_back({done, cancel, let_go, cancellable, stopped_by_the_close});
  On_scope_exit const ended([] { works_under_way.pop_back(); });
  std::thread worker([task = std::move(task), shared]() mutable {
    task();
    shared->worker_ends();
  });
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
    if (!done && !cancel && box.cancellable && stop_asked && stop_asked(done)) cancel = true;
  }
  // Asked to stop, the work ends at its next look at the flag; one held
  // where no flag reaches it, in the kernel on a share that has stopped
  // answering, is left to it once the bound has passed. Work that cannot be
  // cancelled is never asked here, and never left: it may use what its
  // caller holds.
  auto const give_up = std::chrono::steady_clock::now() + work_stop_bound;
  std::function<bool()> const ended_or_given_up = [&] {
    return done || (cancellable && std::chrono::steady_clock::now() >= give_up);
  };
  while (!ended_or_given_up())
    run_killable_dialogue<Wait_indicator_dialogue>(ended_or_given_up, stopping.title, stopping.text, false);
  if (!done && shared->leave()) {
    left = true;
    worker.detach();
    logging::Log_warning() << "the work under way did not stop within " << work_stop_bound.count()
                           << " s of being asked to: it is left running, with what it holds";
    if (stopped_by_the_close) throw Stopped_by_the_close();
    throw user_cancel("afbrudt af bruger");
  }
  worker.join();
  try {
    result.get();
  } catch (user_cancel const&) {
    if (stopped_by_the_close) throw Stopped_by_the_close();
    throw;
  }
}

bool work_left_running() { return left_running > 0; }

Wait_outcome wait_behind_box(std::function<bool()> const& ended, Wait_box const& box)
{
  auto outcome = Wait_outcome::ended;
  waits_under_way.push_back(&outcome);
  On_scope_exit const over([] { waits_under_way.pop_back(); });
  run_killable_dialogue<Wait_indicator_dialogue>(
      std::function<bool()>([&] { return outcome == Wait_outcome::stopped_by_the_close || ended(); }), box.title,
      box.text, box.cancellable);
  if (outcome == Wait_outcome::ended && !ended()) outcome = Wait_outcome::stopped_by_the_user;
  return outcome;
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
  for (auto* const outcome : waits_under_way) {
    if (*outcome != Wait_outcome::stopped_by_the_close) logging::Log_info() << "the close stops the wait under way";
    *outcome = Wait_outcome::stopped_by_the_close;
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
