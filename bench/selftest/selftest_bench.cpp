#include <benchmark/benchmark.h>

#include "ravnbok_engine/process_tempdir.hpp"
#include "selftest/testalot.hpp"

namespace {

// The start-up self-test as every start runs it, in a process temporary
// folder of its own.
void PowerOnSelfTest(benchmark::State& state)
{
  quorix::Process_tempdir const tempdir(u8"ravnbok-bench-");
  for (auto _ : state) testalot::power_on_self_test(u8"selftest_bench");
}
BENCHMARK(PowerOnSelfTest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
