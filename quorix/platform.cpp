#include "quorix/platform.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/run_program.hpp"

extern char** environ;

namespace quorix {
namespace {

char const desktop_opener[] = "xdg-open";

[[noreturn]] void cannot_start(std::filesystem::path const& absolute_path, int error)
{
  composer text;
  text << "Filen " << quoted_path(absolute_path) << " kunne ikke vises:\nProgrammet \"" << desktop_opener
       << "\", der åbner filer i deres program, ";
  if (error == ENOENT)
    text << "findes ikke på maskinen";
  else
    text << "kunne ikke startes (" << std::strerror(error) << ")";
  throw std::runtime_error(text.to_string());
}

void spawn_desktop_opener(std::filesystem::path const& absolute_path, opener_failure const& on_failure)
{
  posix_spawn_file_actions_t actions;
  if (int const error = posix_spawn_file_actions_init(&actions); error != 0) cannot_start(absolute_path, error);
  // The viewer may outlive us; it must not keep our lock files (and so a
  // book's lock) open.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  char* argv[] = {const_cast<char*>(desktop_opener), const_cast<char*>(absolute_path.c_str()), nullptr};
  pid_t child = 0;
  int const error = posix_spawnp(&child, desktop_opener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) cannot_start(absolute_path, error);
  // The opener may run as long as the viewer does: it is waited for aside,
  // and only then can it tell that it found nothing to show the file with.
  reap_when_ended(child, [absolute_path, on_failure](int status) {
    if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return;
    composer text;
    text << "Filen " << quoted_path(absolute_path) << " kunne ikke vises:\nProgrammet \"" << desktop_opener
         << "\", der åbner filer i deres program, ";
    if (WIFEXITED(status))
      text << "fandt intet program at vise den med (fejlkode " << WEXITSTATUS(status) << ")";
    else
      text << "blev afbrudt (signal " << WTERMSIG(status) << ")";
    logging::Log_error() << "os_open_file: " << text.to_string();
    if (on_failure) on_failure(text.to_string());
  });
}

std::atomic<file_launcher> current_launcher{spawn_desktop_opener};

}  // namespace

file_launcher set_file_launcher(file_launcher launcher)
{
  return current_launcher.exchange(launcher ? launcher : spawn_desktop_opener);
}

void os_open_file_or_throw(std::filesystem::path const& path, opener_failure const& on_failure)
{
  // An absolute path can never be taken for an option of the opener.
  std::error_code error;
  auto const absolute_path = std::filesystem::absolute(path, error);
  if (error) cannot_start(path, error.value());
  logging::Log_debug() << "os_open_file command: \"" << desktop_opener << " \"" << absolute_path.native() << "\"\"";
  current_launcher.load()(absolute_path, on_failure);
}

void os_open_file(std::filesystem::path const& path)
{
  try {
    os_open_file_or_throw(path);
  } catch (std::exception const& e) {
    logging::Log_error() << "os_open_file: " << e.what();
  }
}

std::string platform() { return "Linux"; }

}  // namespace quorix
