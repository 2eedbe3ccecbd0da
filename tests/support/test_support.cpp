/*
 * Gives the tests throw-away folders, environment variables set for one scope, whole-file reading
 * and writing, shell commands with their output, and a look at child processes through /proc. The
 * two classes act in the constructor and undo it in the destructor, so nested objects unwind in
 * reverse order. Failing to read, write or run something throws std::runtime_error, while clean-up
 * swallows its errors.
 */
#include "tests/support/test_support.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "quorix/md5sum.hpp"

namespace test_support {

Temp_dir::Temp_dir()
{
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("ravnbok-test-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000));
    // False means the name is already taken, so the loop draws another; other failures throw and
    // end it. The destructor therefore deletes only a folder this object made.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
}

Temp_dir::~Temp_dir()
{
  // A test may have taken away the folder's write permission, and then nothing in it could be
  // deleted. Errors are dropped because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

Scoped_env::Scoped_env(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
  // Copied before the change, since setenv and unsetenv may invalidate what getenv returned. old_
  // stays empty when the variable was unset, which is not the same as set to an empty text.
  if (char const* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
  if (name_ == "TZ") ::tzset();
}

Scoped_env::~Scoped_env()
{
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
  if (name_ == "TZ") ::tzset();
}

std::optional<std::string> memory_backed_temporary_folder()
{
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  char const* configured = std::getenv("TMPDIR");
  return configured ? std::optional<std::string>(configured) : std::nullopt;
}

std::string read_file(std::filesystem::path const& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(std::filesystem::path const& path, std::string_view bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string run_command(std::string const& command, int* status)
{
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 4096> buffer;
  while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  int const raw = ::pclose(pipe);
  // An exit with 3 gives 3; a shell ended by a signal has no exit code and gives -1.
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

std::string md5sum_of_salted(std::filesystem::path const& file)
{
  // The pipe reports only md5sum's status, so a missing file is caught here.
  if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("no file " + file.string());
  int status = -1;
  // The subshell joins salt and file into one stream, and '%s' keeps a percent sign in the salt
  // from acting as a format. The path stands in single quotes, so it must not contain one.
  auto const output = run_command(
      "(printf '%s' '" + std::string(quorix::file_checksum_salt) + "'; cat '" + file.string() + "') | md5sum", &status);
  if (status != 0 || output.size() < 32) throw std::runtime_error("md5sum failed on " + file.string());
  return output.substr(0, 32);
}

namespace {

std::vector<int> kept_children;

}  // namespace

void keep_for_the_program(int child) { kept_children.push_back(child); }

int a_process_that_has_ended()
{
  pid_t const gone = ::fork();
  // _exit skips the exit handlers and the buffered output inherited from the test program.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  return gone;
}

std::vector<int> unreaped_children()
{
  std::vector<int> children;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    auto const name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (command) state ppid ...": the command may hold blanks and brackets.
    std::ifstream in(it->path() / "stat");
    std::string stat;
    std::getline(in, stat);
    auto const close = stat.rfind(')');
    // A process that went away after the listing leaves no line to read.
    if (close == std::string::npos) continue;
    // From "7 (a b) Z 42" this keeps " Z 42": state Z, parent 42.
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int parent = 0;
    int const pid = std::stoi(name);
    if (rest >> state >> parent && parent == ::getpid() && std::ranges::find(kept_children, pid) == kept_children.end())
      children.push_back(pid);
  }
  return children;
}

std::string hex(std::string_view bytes)
{
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so byte 0xe6 gives the indexes 14 and 6, not a negative one.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace test_support
