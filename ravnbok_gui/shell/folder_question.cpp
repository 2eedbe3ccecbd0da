/*
 * Asks whether a folder exists on a detached worker thread, so that a share that hangs cannot hang
 * the GUI. The function ask starts a worker or finds the one still busy with the same folder, and
 * both sides share an Answer through a shared_ptr, which keeps it alive for whichever finishes
 * last. The asker first waits briefly without a box, then behind one until an answer, a bound, the
 * user or a close ends the wait. The simpler functions below add the standard bound and turn a
 * missing answer into false.
 */
#include "ravnbok_gui/shell/folder_question.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/backup_texts.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Raised on the GUI thread and lowered by the workers, hence atomic.
std::atomic<int> unanswered = 0;

// Shared by the worker, which may outlive the question, and the asker.
struct Answer {
  explicit Answer(fs::path folder) : folder(std::move(folder)) {}

  // Never changes after construction, so the worker reads it without the lock.
  fs::path const folder;
  std::mutex guard;
  std::condition_variable came;
  // Empty until the worker has answered; read and written under the guard.
  std::optional<bool> is_folder;

  // Returns the answer, or nullopt when give_up passes first. A time already past makes it a mere
  // look, as with the {} that ask passes.
  std::optional<bool> by(std::chrono::steady_clock::time_point give_up)
  {
    std::unique_lock lock(guard);
    came.wait_until(lock, give_up, [this] { return is_folder.has_value(); });
    return is_folder;
  }
};

// The questions whose worker has not answered yet; GUI thread only.
std::vector<std::shared_ptr<Answer>> waiting;

std::shared_ptr<Answer> ask(fs::path const& folder)
{
  // Answered questions are dropped, so asking again later looks at the folder afresh.
  std::erase_if(waiting, [](auto const& answer) { return answer->by({}).has_value(); });
  // A share that did not answer the last question holds its worker still:
  // a second would only be held beside it.
  auto const asked = std::find_if(waiting.begin(), waiting.end(),
                                  [&folder](auto const& answer) { return answer->folder == folder; });
  if (asked != waiting.end()) return *asked;
  auto answer = std::make_shared<Answer>(folder);
  // Counted before the thread starts; a quick worker could otherwise lower the count first and
  // take it to -1.
  ++unanswered;
  try {
    // Never joined: nothing waits for it but the answer, and it uses
    // nothing that goes before the process does.
    std::thread([answer] {
      // Done outside the lock, since it may hang: holding the guard here would block the GUI
      // thread in by.
      bool const is_folder = Ravnbok_user_files::is_folder(answer->folder);
      {
        std::lock_guard const lock(answer->guard);
        answer->is_folder = is_folder;
      }
      answer->came.notify_all();
      --unanswered;
    }).detach();
  } catch (...) {
    // No worker runs when the thread could not be started, so the count is taken back.
    --unanswered;
    throw;
  }
  // Added after the start has succeeded, or a later question could wait for a worker that does not
  // exist.
  waiting.push_back(answer);
  return answer;
}

void log_no_answer(fs::path const& folder, char const* stopped_by)
{
  logging::Log_warning() << "the folder " << quoted_path(folder) << " does not answer; " << stopped_by
                         << " stopped the wait";
}

}  // namespace

std::optional<bool> is_folder_behind_wait_box(fs::path const& folder, Wait_box const& box,
                                              std::optional<std::chrono::steady_clock::time_point> give_up)
{
  auto const answer = ask(folder);
  if (auto const quick = answer->by(std::chrono::steady_clock::now() + folder_answer_time)) return quick;
  auto const now = [&answer] { return answer->by(std::chrono::steady_clock::now()); };
  auto const given_up = [&give_up] { return give_up && std::chrono::steady_clock::now() >= *give_up; };
  switch (wait_behind_box([&] { return now().has_value() || given_up(); }, box)) {
  case Wait_outcome::ended:
    // The wait ends on an answer or on the bound, so the answer is looked at once more; one that
    // came just at the bound still counts.
    if (auto const answered = now()) return answered;
    log_no_answer(folder, "the bound");
    return std::nullopt;
  case Wait_outcome::stopped_by_the_user: log_no_answer(folder, "the user"); return std::nullopt;
  case Wait_outcome::stopped_by_the_close: log_no_answer(folder, "the close"); throw Stopped_by_the_close();
  }
  return std::nullopt;
}

std::optional<bool> is_folder_within_bound(fs::path const& folder)
{
  // The bound is set before the question is asked, so the five seconds include the first 200
  // milliseconds without a box.
  return is_folder_behind_wait_box(folder, {u8"Venter på folderen", backup_texts::folder_waited_for(folder), true},
                                   std::chrono::steady_clock::now() + folder_wait_bound);
}

bool is_chosen_folder_there(fs::path const& folder)
{
  try {
    auto const there = is_folder_within_bound(folder);
    // True just for an answer of false; nullopt does not equal false, and that case has been
    // logged already.
    if (there == false) logging::Log_info() << "the folder " << quoted_path(folder) << " is missing";
    return there.value_or(false);
  } catch (Stopped_by_the_close const&) {
    return false;
  }
}

void test_start_folders_behind_wait_box() { test_start_folders_with(is_chosen_folder_there); }

int folder_questions_unanswered() { return unanswered; }

}  // namespace quorix
