// A copy read by another program, xclip, as a paste elsewhere reads it: the
// text put on the clipboard untimed, then the time from xclip's start until
// it has read the whole text, the program answering it all the while.
// Arguments are megabytes. Needs an X display (run under xvfb-run).
//
// And the memory a copy of 21.6 MB takes while the program holds it, made
// by a table (copy_to_clipboard) or in FLTK's own editor (Ctrl+A, which
// puts the text on the primary selection, then Ctrl+C): "held_MB" is the
// resident size with the copy held less the size before it was made, the
// editor's own text already there.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include <benchmark/benchmark.h>
#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/x.H>

#include "bench/ravnbok_gui_base/bench_display.hpp"
#include "bench/ravnbok_gui_base/memory_peak.hpp"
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

// The resident size once freed memory is given back.
double resident_mb()
{
  ::malloc_trim(0);
  return bench_support::status_mb("VmRSS");
}

// Argument 0: a table's copy; 1: a copy made in FLTK's editor.
void HeldCopyMemory(benchmark::State& state)
{
  if (!bench::have_display()) return state.SkipWithError("no display");
  quorix::serve_fltk_copies();
  auto const text = lines_of(21'600'000);
  bool const in_editor = state.range(0) == 1;
  double held = 0;
  for (auto _ : state) {
    Fl_Text_Buffer buffer;
    Fl_Text_Editor editor(0, 0, 400, 300);
    editor.buffer(&buffer);
    if (in_editor) buffer.text(reinterpret_cast<char const*>(text.c_str()));
    quorix::copy_to_clipboard(u8"");
    Fl::check();
    double const before = resident_mb();
    if (in_editor) {
      Fl_Text_Editor::kf_select_all(0, &editor);
      Fl::check();
      Fl_Text_Editor::kf_copy(0, &editor);
    } else {
      quorix::copy_to_clipboard(text);
    }
    // The copy is taken over once the event that made it is handled.
    Fl::check();
    held = resident_mb() - before;
    editor.buffer(nullptr);
  }
  state.counters["held_MB"] = held;
}
BENCHMARK(HeldCopyMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
