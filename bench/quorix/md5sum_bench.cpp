/*
 * Times MD5 over the same 256 MB in two ways: in process through the library's class, and by
 * running the system's md5sum as a child process. Both take their bytes from one buffer that is
 * filled once, on first use, and their rates are worked out from the same size, so they can be
 * compared directly.
 */
#include "quorix/md5sum.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t buffer_size = 256u << 20;

std::string const& buffer()
{
  static std::string const bytes = [] {
    std::string b(buffer_size, '\0');
    // Multiplying and shifting gives varied but repeatable bytes: index 0 gives 0, index 1 gives
    // 324027, whose low eight bits are 187.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 2654435761u) >> 13);
    return b;
  }();
  return bytes;
}

void MD5Sum_256MB(benchmark::State& state)
{
  auto const& bytes = buffer();
  for (auto _ : state) {
    quorix::MD5Sum sum;
    sum.update(bytes);
    benchmark::DoNotOptimize(sum.finalize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(MD5Sum_256MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through coreutils md5sum, read from a cached file on
// standard input; the program's start is a millisecond of the total.
void md5sum_tool_256MB(benchmark::State& state)
{
  auto const file = std::filesystem::temp_directory_path() / ("md5_bench_" + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, so the whole file is written before md5sum reads it.
    std::ofstream out(file, std::ios::binary);
    out.write(buffer().data(), static_cast<std::streamsize>(buffer().size()));
  }
  std::string const command = "md5sum < '" + file.string() + "' > /dev/null";
  // This untimed run shows that the tool works and reads the file once beforehand. An error set
  // here keeps the timed loop from running.
  if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer_size));
  std::filesystem::remove(file);
}
BENCHMARK(md5sum_tool_256MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
