// Helpers shared by the tests: exact exception texts, throw-away folders and
// environment variables set for one test.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Asserts that the statement throws the exception type with exactly this text.
#define EXPECT_THROW_MSG(statement, exception_type, message)                          \
  do {                                                                                \
    bool thrown_ = false;                                                             \
    try {                                                                             \
      statement;                                                                      \
    } catch (exception_type const& e) {                                               \
      thrown_ = true;                                                                 \
      EXPECT_EQ(std::string(e.what()), std::string(message)) << "from: " #statement;  \
    }                                                                                 \
    EXPECT_TRUE(thrown_) << #statement " did not throw " #exception_type;              \
  } while (false)

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class Temp_dir {
public:
  Temp_dir();
  ~Temp_dir();
  Temp_dir(Temp_dir const&) = delete;
  Temp_dir& operator=(Temp_dir const&) = delete;

  std::filesystem::path const& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores the
// earlier value when the object goes. TZ changes are passed to tzset().
class Scoped_env {
public:
  Scoped_env(std::string name, std::optional<std::string> value);
  ~Scoped_env();
  Scoped_env(Scoped_env const&) = delete;
  Scoped_env& operator=(Scoped_env const&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

// /dev/shm where the system offers it, else the temporary folder the test
// runs with: for tests that write and sync many small files, which cost
// nothing in memory.
std::optional<std::string> memory_backed_temporary_folder();

std::string read_file(std::filesystem::path const& path);
void write_file(std::filesystem::path const& path, std::string_view bytes);

// Runs a shell command and returns what it wrote on standard output; the
// exit status goes to *status when given.
std::string run_command(std::string const& command, int* status = nullptr);

// What md5sum says of the books' checksum salt followed by the file: the
// 32 hex digits a checksum sibling must hold.
std::string md5sum_of_salted(std::filesystem::path const& file);

// Waits for something another process or thread does: false when the
// condition still does not hold after 30 seconds, which only a fault takes
// on any machine however loaded.
template <typename Condition>
bool eventually(Condition condition)
{
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// The processes this one started that are not reaped yet, running or ended
// ("<defunct>"), as /proc lists them; a child kept for the whole program
// (its own display) is none of a test's.
std::vector<int> unreaped_children();
void keep_for_the_program(int child);

// The id of a process that has ended and been reaped: what a stopped
// backup of another process leaves is named by one.
int a_process_that_has_ended();

// Bytes written as hexadecimal pairs ("e6 f8"), for readable comparisons.
std::string hex(std::string_view bytes);

}  // namespace test_support
