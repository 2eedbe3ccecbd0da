#include <exception>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "quorix/version_information.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

namespace testalot {
namespace {

using namespace quorix;

// A group that writes a book of its own runs on a thread of its own: most of
// its time is spent waiting for the file system, which the other groups need
// not wait for. Its failed checks are added in its place in the order.
class Group_on_thread {
public:
  explicit Group_on_thread(std::function<void()> group)
  {
    std::packaged_task<void()> task([this, group = std::move(group)] {
      test_utils::Thread_failures const own(failures_);
      group();
    });
    result_ = task.get_future();
    worker_ = std::thread(std::move(task));
  }
  // Waits even when an earlier group threw: the group uses what the caller owns.
  ~Group_on_thread()
  {
    if (worker_.joinable()) worker_.join();
  }
  Group_on_thread(Group_on_thread const&) = delete;
  Group_on_thread& operator=(Group_on_thread const&) = delete;

  void finish()
  {
    worker_.join();
    test_utils::failures.insert(test_utils::failures.end(), failures_.begin(), failures_.end());
    result_.get();
  }

private:
  std::vector<std::string> failures_;
  std::future<void> result_;
  std::thread worker_;
};

}  // namespace

void power_on_self_test(std::u8string_view program_path)
{
  try {
    Group_on_thread journal([program_path] { testalot_journal(program_path); });
    Group_on_thread book([program_path] { testalot_book(program_path); });
    testalot_date();
    testalot_utf();
    testalot_sanitize();
    testalot_danish_locale();
    testalot_sentinel();
    testalot_md5();
    testalot_money();
    testalot_numbers();
    testalot_csv();
    testalot_customer();
    testalot_layout();
    journal.finish();
    book.finish();
    if (!test_utils::failures.empty())
      throw std::runtime_error((composer() << "POST: " << test_utils::failures.size() << " tests failed").to_string());
    logging::Log_info() << "POST: all tests passed!";
  } catch (std::exception const& e) {
    throw std::runtime_error(std::string("Fejl ved intern test - kontakt venligst ") +
                             as_charptr(Version_information::support_address()) +
                             ", tak.: " + e.what());
  }
}

}  // namespace testalot
