/*
 * Starts other programs with posix_spawn and collects their end, so that none is left as a zombie.
 * run_program() blocks: it gathers the output through a pipe, then waits for the status.
 * start_removal() returns at once and leaves the wait to reap_when_ended(), which uses a detached
 * thread. A failed start comes back as an error number in the result.
 */
#include "quorix/run_program.hpp"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "quorix/internal/unique_fd.hpp"
#include "quorix/oops.hpp"

extern char** environ;

namespace quorix {
namespace {

// What posix_spawn needs, released on every path.
class Spawn_setup {
public:
  Spawn_setup()
  {
    if (posix_spawn_file_actions_init(&actions) != 0) throw std::runtime_error("posix_spawn_file_actions_init");
    if (posix_spawnattr_init(&attributes) != 0) {
      // The destructor does not run for an object whose constructor throws.
      posix_spawn_file_actions_destroy(&actions);
      throw std::runtime_error("posix_spawnattr_init");
    }
  }
  ~Spawn_setup()
  {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  Spawn_setup(Spawn_setup const&) = delete;
  Spawn_setup& operator=(Spawn_setup const&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

Program_run not_started(int error)
{
  Program_run run;
  run.start_error = error;
  return run;
}

}  // namespace

Program_run run_program(std::vector<std::string> const& argv)
{
  oops::precondition(!argv.empty(), "run_program", "!argv.empty()");
  int ends[2];
  // O_CLOEXEC keeps both ends from programs that other threads start meanwhile; the copies made by
  // dup2 below do not carry the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return not_started(errno);
  unique_fd reader(ends[0]);
  unique_fd writer(ends[1]);

  Spawn_setup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, writer.get(), STDOUT_FILENO);
  // The actions run in the order added: the pipe must be on 1 and 2 before the originals are
  // closed.
  posix_spawn_file_actions_adddup2(&setup.actions, writer.get(), STDERR_FILENO);
  // Our lock files (a book's lock among them) stay ours.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // The program starts with the signals as a fresh process has them, not
  // with whatever this process blocks or ignores.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&setup.attributes, &signals);
  // The mask was copied above, so the variable can be reused.
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &signals);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (auto const& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (int const error = posix_spawnp(&child, args[0], &setup.actions, &setup.attributes, args.data(), environ);
      error != 0)
    return not_started(error);
  // While we held a write end ourselves, the loop below would never see the end of the output.
  writer.close();

  Program_run run;
  run.started = true;
  char buffer[4096];
  for (;;) {
    auto const n = reader.read_some(buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  // Waiting comes after reading: a child facing a full pipe would never end.
  int status = 0;
  pid_t waited;
  do waited = ::waitpid(child, &status, 0);
  while (waited == -1 && errno == EINTR);
  // A status that cannot be had is no success.
  if (waited != child) return run;
  if (WIFEXITED(status))
    run.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.signal = WTERMSIG(status);
  return run;
}

void reap_when_ended(int child, std::function<void(int status)> ended)
{
  auto const reap = [child, ended = std::move(ended)] {
    int status = 0;
    pid_t waited;
    do waited = ::waitpid(child, &status, 0);
    while (waited == -1 && errno == EINTR);
    if (ended) ended(waited == child ? status : -1);
  };
  try {
    // The thread gets a copy, so reap is still whole for the fallback.
    std::thread(reap).detach();
  } catch (std::system_error const&) {
    // Without a thread the caller itself waits until the child ends.
    reap();
  }
}

Removal start_removal(std::vector<std::filesystem::path> const& paths, std::function<void()> ended)
{
  Removal removal;
  if (paths.empty()) return removal;
  // After "--" a path that begins with a dash is no option.
  std::vector<char*> args{const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--")};
  for (auto const& path : paths) args.push_back(const_cast<char*>(path.c_str()));
  args.push_back(nullptr);
  Spawn_setup setup;
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  pid_t child = -1;
  if (int const error = posix_spawn(&child, "/bin/rm", &setup.actions, nullptr, args.data(), environ); error != 0) {
    removal.error_ = error;
    return removal;
  }
  // Shared because std::function needs a copyable callable, and a promise is not.
  auto done = std::make_shared<std::promise<void>>();
  removal.ended_ = done->get_future().share();
  reap_when_ended(child, [done, ended = std::move(ended)](int) {
    // Called before the promise is set: whoever waits on ended_ finds its work done.
    if (ended) ended();
    done->set_value();
  });
  return removal;
}

}  // namespace quorix
