#include "ravnbok_gui/shell/folder_question.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"

namespace quorix {
namespace {

std::atomic<int> unanswered = 0;

// Shared by the worker, which may outlive the question, and the asker.
struct Answer {
  std::mutex guard;
  std::condition_variable came;
  std::optional<bool> is_folder;

  std::optional<bool> by(std::chrono::steady_clock::time_point give_up)
  {
    std::unique_lock lock(guard);
    came.wait_until(lock, give_up, [this] { return is_folder.has_value(); });
    return is_folder;
  }
};

std::shared_ptr<Answer> ask(std::filesystem::path folder)
{
  auto answer = std::make_shared<Answer>();
  ++unanswered;
  try {
    // Never joined: nothing waits for it but the answer, and it uses
    // nothing that goes before the process does.
    std::thread([folder = std::move(folder), answer] {
      bool const is_folder = Ravnbok_user_files::is_folder(folder);
      {
        std::lock_guard const lock(answer->guard);
        answer->is_folder = is_folder;
      }
      answer->came.notify_all();
      --unanswered;
    }).detach();
  } catch (...) {
    --unanswered;
    throw;
  }
  return answer;
}

void log_no_answer(std::filesystem::path const& folder, char const* stopped_by)
{
  logging::Log_warning() << "the folder " << quoted_path(folder) << " does not answer; " << stopped_by
                         << " stopped the wait";
}

}  // namespace

std::optional<bool> is_folder_behind_wait_box(std::filesystem::path const& folder, Wait_box const& box)
{
  auto const answer = ask(folder);
  if (auto const quick = answer->by(std::chrono::steady_clock::now() + folder_answer_time)) return quick;
  auto const now = [&answer] { return answer->by(std::chrono::steady_clock::now()); };
  switch (wait_behind_box([&] { return now().has_value(); }, box)) {
  case Wait_outcome::ended: return now();
  case Wait_outcome::stopped_by_the_user: log_no_answer(folder, "the user"); return std::nullopt;
  case Wait_outcome::stopped_by_the_close: log_no_answer(folder, "the close"); throw Stopped_by_the_close();
  }
  return std::nullopt;
}

std::optional<bool> is_folder_before(std::filesystem::path const& folder,
                                     std::chrono::steady_clock::time_point give_up)
{
  auto const answer = ask(folder)->by(give_up);
  if (!answer) log_no_answer(folder, "the bound");
  return answer;
}

int folder_questions_unanswered() { return unanswered; }

}  // namespace quorix
