// The pace that the toss sound sets against a real server: the wall time of
// a series of tosses over the time their sounds last (1.00 is perfect), and
// how far one call runs past its sound. Needs the server of with-pulse.sh.
//
// A full run plays 50 tosses for the pace and 20 calls for the overshoot. A
// brief run (--benchmark_min_time below one second, as the test script
// asks) plays 3 of each, to show only that it works.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

std::chrono::nanoseconds SoundLength() {
  const auto sound = morvesta::DecodeWav(std::string(MORVESTA_ASSETS_DIR) + "/lighter.wav");
  return sound ? sound->Length() : std::chrono::nanoseconds(0);
}

bool Ready(benchmark::State& state) {
  if (!std::getenv("PULSE_SERVER")) {
    state.SkipWithError("needs a sound server: run under tests/support/with-pulse.sh");
    return false;
  }
  if (SoundLength().count() == 0) {
    state.SkipWithError("assets/lighter.wav does not decode");
    return false;
  }
  return true;
}

void TossPace(benchmark::State& state, int tosses) {
  if (!Ready(state)) return;
  const auto length = SoundLength();
  morvesta::TossSound sound({MORVESTA_ASSETS_DIR});
  sound.Play([] {});  // the connection is made at the first toss: leave it out
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < tosses; ++i) sound.Play([] {});
    const auto wall = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(wall).count());
    state.counters["pace"] = static_cast<double>(wall.count()) / (tosses * length.count());
  }
  state.counters["tosses"] = tosses;
  state.counters["sound_ms"] = Ms(length).count();
}

void CallOvershoot(benchmark::State& state, int calls) {
  if (!Ready(state)) return;
  const auto length = SoundLength();
  morvesta::TossSound sound({MORVESTA_ASSETS_DIR});
  sound.Play([] {});
  for (auto _ : state) {
    std::vector<double> over;
    Clock::duration total{};
    for (int i = 0; i < calls; ++i) {
      const auto start = Clock::now();
      sound.Play([] {});
      const auto took = Clock::now() - start;
      total += took;
      over.push_back(Ms(took - length).count());
    }
    state.SetIterationTime(std::chrono::duration<double>(total).count());
    std::sort(over.begin(), over.end());
    state.counters["median_over_ms"] = over[over.size() / 2];
    state.counters["max_over_ms"] = over.back();
  }
  state.counters["calls"] = calls;
}

bool BriefRun(int argc, char** argv) {
  constexpr const char kFlag[] = "--benchmark_min_time=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
      return std::strtod(argv[i] + sizeof kFlag - 1, nullptr) < 1.0;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = BriefRun(argc, argv);
  benchmark::RegisterBenchmark("BM_TossPace", TossPace, brief ? 3 : 50)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CallOvershoot", CallOvershoot, brief ? 3 : 20)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
