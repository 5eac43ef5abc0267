// The per-statement cost of the run control: `SetSourceLine` and the
// `StatementHook`, as the innermost loops of the program pay it. Without a
// console the pump on every 11th call returns at once, so this is the
// counter test and the flag test, and one call out of line in eleven.
#include <benchmark/benchmark.h>

#include "run/run_control.hpp"

namespace {

void BM_SourceLineAndHook(benchmark::State& state) {
  dovrelt::SetRunServices(dovrelt::RunServices{});
  uint16_t line = 0;
  for (auto _ : state) {
    dovrelt::SetSourceLine(++line);
    dovrelt::StatementHook();
  }
  benchmark::DoNotOptimize(line);
}
BENCHMARK(BM_SourceLineAndHook);

}  // namespace

BENCHMARK_MAIN();
