#include "ravnbok_gui/shell/start_up.hpp"

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/error_reports.hpp"

namespace quorix {
namespace {

std::atomic<bool> abort_seen = false;
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is read in a signal handler");

// Only async-signal-safe calls here: no log line and no dialogue, for the
// thread that aborted may hold the log's lock or be inside FLTK.
void signal_handler(int)
{
  if (abort_seen.exchange(true)) _exit(1);
  internal_error_in_signal_handler("Noget gik fuldstændig, helt og aldeles galt: abort() blev kaldt...");
}

}  // namespace

void set_standard_button_labels()
{
  fl_cancel = "Afbryd";
  fl_close = "Luk";
  fl_no = "Nej";
  fl_ok = "OK";
  fl_yes = "Ja";
}

void use_system_default_for_helvetica()
{
  if (!logging::log_level(logging::severity_level::debug)) return;
  char const* const name = Fl::get_font_name(0);
  int* sizes = nullptr;
  int const count = Fl::get_font_sizes(0, sizes);
  logging::Log_debug() << "number font sizes for \"" << name << "\" is " << count;
  for (int i = 0; i < count; ++i) logging::Log_debug() << name << ": " << sizes[i];
}

void install_abort_handler()
{
  if (std::signal(SIGABRT, signal_handler) == SIG_ERR)
    throw std::runtime_error("Initialiseringsfejl: opsætning af signal handler for SIG_ERR fejlede");
}

Background_work::Background_work(std::function<void()> work)
{
  std::packaged_task<void()> task(std::move(work));
  result = task.get_future();
  worker = std::thread(std::move(task));
}

Background_work::~Background_work()
{
  if (worker.joinable()) worker.join();
}

void Background_work::finish()
{
  if (worker.joinable()) worker.join();
  result.get();
}

std::function<void()> removal_of_present_entries(std::filesystem::path const& folder)
{
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  return [entries = std::move(entries)] {
    for (auto const& entry : entries) {
      std::error_code ignored;
      std::filesystem::remove_all(entry, ignored);
    }
  };
}

}  // namespace quorix
