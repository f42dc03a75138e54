// Engine time per trial when the window and the sound cost nothing: the
// share of a run that is ours, not the screen's or the sound's.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/experiment.h"
#include "platform/uniform_random.h"
#include "tests/support/null_window.h"

namespace morvesta {
namespace {

void BM_RunOf32767TrialsOfTenCoins(benchmark::State& state) {
  // A run reads " 32767" back from the box, as a repeated click would.
  testing::NullWindow window("32767", "10");
  UniformRandom random;
  Experiment experiment{window, random};
  for (auto _ : state) {
    // The window's sounds end at once, so the whole run is over on return.
    experiment.Run([](std::exception_ptr) {});
    benchmark::DoNotOptimize(experiment.HeadTally);
  }
  state.counters["ns_per_trial"] =
      benchmark::Counter(32767.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunOf32767TrialsOfTenCoins)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvesta

BENCHMARK_MAIN();
