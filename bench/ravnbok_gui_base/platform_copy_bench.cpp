// A copy read by another program, xclip, as a paste elsewhere reads it: the
// text put on the clipboard untimed, then the time from xclip's start until
// it has read the whole text, the program answering it all the while.
// Arguments are megabytes. Needs an X display (run under xvfb-run).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/x.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "ravnbok_gui_base/platform.hpp"

extern char** environ;

namespace {

std::u8string lines_of(std::size_t bytes)
{
  std::u8string text;
  text.reserve(bytes + 64);
  for (long i = 0; text.size() < bytes; ++i) {
    auto const number = std::to_string(i);
    text += u8"linje ";
    text.append(number.begin(), number.end());
    text += u8"\tÆblegrød på køl\t1.234,50 €\n";
  }
  text.resize(bytes);
  return text;
}

void CopyReadByXclip(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  std::size_t const bytes = static_cast<std::size_t>(state.range(0)) * 1'000'000;
  quorix::copy_to_clipboard(lines_of(bytes));
  posix_spawn_file_actions_t to_null;
  posix_spawn_file_actions_init(&to_null);
  posix_spawn_file_actions_addopen(&to_null, 1, "/dev/null", O_WRONLY, 0);
  char const* const argv[] = {"/usr/bin/xclip", "-o", "-selection", "clipboard", nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &to_null, nullptr, const_cast<char* const*>(argv), environ) != 0)
      return state.SkipWithError("cannot start xclip");
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) Fl::wait(0.01);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("xclip failed");
  }
  posix_spawn_file_actions_destroy(&to_null);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(CopyReadByXclip)->Arg(20)->Arg(70)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
