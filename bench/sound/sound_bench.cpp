// The pace that the toss sound sets, on each kind of sound server that
// users' machines run (each started here, privately): how far the end of a
// toss, from Play to the call that says it has been heard, comes past its
// sound (the overshoot: median, 90th percentile and most), and the wall time
// of the tosses over the time their sounds last (the pace; 1.00 is
// perfect). The sound runs on a plain libpulse main loop here, as it runs
// on the window's in the program. Beside the program's figures stands the
// floor: a minimal client of the same API that opens a stream for each
// call, asking for the lowest latency the server grants, and writes, drains
// and closes it, timed on the same server, interleaved call by call. The
// median overshoot beyond the floor is taken toss by toss.
//
// A full run plays 40 tosses of each sound on each server, and then a soak
// of 1000 tosses of lighter.wav on each PipeWire server, recorded, which
// counts the tosses that were not heard (silent) and those whose end came
// more than 30 ms past their sound. A brief run (--benchmark_min_time below
// one second, as the test script asks) plays 3 and no soak, to show only
// that it works.
//
// The tally's sweep: how long SweepSound takes to make the sweep of ten
// coins, and how long from the call that starts a sweep, as a key on a
// bar makes it (the tally's slots and the sweep's synthesis, then
// TossSound::PlaySweep), to the first sample of its first note as a device
// on the sink would play it, recorded (from_play_ms: the same from
// PlaySweep, the synthesis left out); 300 ms of it is the sweep's
// deliberate lead. The call stands in for the key: the window's share is
// one key event's dispatch, and here the figure holds no X server's or
// toolkit's noise. Each sweep is the first after a silence, as a
// listener's key is, so its stream is opened afresh; the first of all,
// which also connects to the server, is left out. A brief run plays 2.
// Both again for the theory's sweep of the same ten coins, as T on a bar
// makes it: the expected counts of 1024 trials, bowed.
#include <benchmark/benchmark.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/brief_run.h"
#include "platform/binomial_theory.h"
#include "platform/sound/pcm_sound.h"
#include "platform/sound/pulse/pulse_format.h"
#include "platform/sound/tally_sweep.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoding.h"
#include "tests/sound/plain_loop.h"
#include "tests/sound/private_server.h"
#include "tests/sound/sink_recorder.h"
#include "tests/sound/wav_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using morvesta::PcmSound;
using morvesta::testing::ServerKind;

// The least a client of libpulse can do to play a sound to its end.
class MinimalClient {
 public:
  MinimalClient() : loop_(pa_mainloop_new()) {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "floor");
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
           pa_context_get_state(context_) != PA_CONTEXT_READY) {
      pa_mainloop_iterate(loop_, 1, nullptr);
    }
  }
  MinimalClient(const MinimalClient&) = delete;
  MinimalClient& operator=(const MinimalClient&) = delete;
  ~MinimalClient() {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_mainloop_free(loop_);
  }

  bool ok() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

  void Play(const PcmSound& sound) {
    const pa_sample_spec format = *morvesta::PulseFormat(sound.rate, sound.channels);
    pa_stream* stream = pa_stream_new(context_, "floor", &format, nullptr);
    pa_buffer_attr buffer;
    buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize =
        static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_frame_size(&format));  // the server's least
    pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                               nullptr);
    while (pa_stream_get_state(stream) == PA_STREAM_CREATING) Iterate();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound.samples.data());
    const std::size_t total = sound.samples.size() * sizeof(sound.samples[0]);
    std::size_t written = 0;
    while (written < total && pa_stream_get_state(stream) == PA_STREAM_READY) {
      const std::size_t room = std::min(pa_stream_writable_size(stream), total - written);
      if (room == 0) {
        Iterate();
        continue;
      }
      pa_stream_write(stream, bytes + written, room, nullptr, 0, PA_SEEK_RELATIVE);
      written += room;
    }
    bool drained = false;
    pa_operation* drain = pa_stream_drain(
        stream, [](pa_stream*, int, void* done) { *static_cast<bool*>(done) = true; }, &drained);
    while (!drained && pa_stream_get_state(stream) == PA_STREAM_READY) Iterate();
    if (drain) pa_operation_unref(drain);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    pa_mainloop_iterate(loop_, 0, nullptr);
  }

 private:
  void Iterate() { pa_mainloop_iterate(loop_, 1, nullptr); }

  pa_mainloop* loop_;
  pa_context* context_;
};

// The value that `share` of them do not exceed, by the nearest rank.
double Quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}
double Median(const std::vector<double>& values) {
  return Quantile(values, 0.5);
}

void CountOvershoot(benchmark::State& state, const std::vector<double>& over) {
  state.counters["over_ms"] = Median(over);
  state.counters["p90_over_ms"] = Quantile(over, 0.9);
  state.counters["max_over_ms"] = *std::max_element(over.begin(), over.end());
}

// A benchmark's sound file in a folder of its own, decoded, and its own
// server of `kind`; all of it gone again afterwards.
struct Stage {
  Stage(ServerKind kind, const PcmSound* sound) : server(kind) {
    if (sound) {
      morvesta::testing::WriteWav(dir / "lighter.wav", *sound);
    } else {
      fs::copy_file(morvesta::testing::CommittedSound(), dir / "lighter.wav");
    }
    decoded = morvesta::DecodeWav(dir / "lighter.wav");
  }
  ~Stage() { fs::remove_all(dir); }
  // Whether both came up; if not, says so.
  bool Up(benchmark::State& state) const {
    if (decoded && server.ok()) return true;
    state.SkipWithError("the sound or the server did not come up");
    return false;
  }

  const fs::path dir = morvesta::testing::MakeTempDir();
  std::optional<PcmSound> decoded;
  morvesta::testing::PrivateServer server;
};

void Toss(benchmark::State& state, ServerKind kind, bool shortSound, int tosses) {
  const PcmSound shortTone = morvesta::testing::Tone(50, 0.3);
  const Stage stage(kind, shortSound ? &shortTone : nullptr);
  if (!stage.Up(state)) return;
  const PcmSound* decoded = &*stage.decoded;
  const fs::path& dir = stage.dir;
  const auto length = decoded->Length();
  // PipeWire starts and ends streams on its graph's cycles. Calls that
  // follow one another at once would each keep the phase the last one left
  // and could fall a cycle apart for good; a pause of a random part of a
  // cycle before each call lets both clients meet every phase alike.
  std::mt19937 random(2026);
  auto Unlock = [&] {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 10'000)(random)));
  };
  {
    morvesta::testing::PlainLoop loop;
    morvesta::TossSound sound = loop.Sound({dir});
    MinimalClient floor;
    loop.Toss(sound);  // the connection is made at the first toss: leave it out
    floor.Play(*decoded);
    for (auto _ : state) {
      std::vector<double> over, floorOver;
      Clock::duration wall{};
      for (int i = 0; i < tosses; ++i) {
        Unlock();
        const auto took = loop.Toss(sound);
        wall += took;
        over.push_back(Ms(took - length).count());
        if (floor.ok()) {
          Unlock();
          const auto start = Clock::now();
          floor.Play(*decoded);
          floorOver.push_back(Ms(Clock::now() - start - length).count());
        }
      }
      state.SetIterationTime(std::chrono::duration<double>(wall).count());
      CountOvershoot(state, over);
      if (!floorOver.empty()) {
        state.counters["floor_over_ms"] = Median(floorOver);
        // PipeWire starts a stream on one of its graph's cycles, so single
        // calls fall a cycle apart: the difference toss by toss says more
        // than two medians that may each land on either side.
        std::vector<double> beyond;
        for (std::size_t i = 0; i < floorOver.size(); ++i) beyond.push_back(over[i] - floorOver[i]);
        state.counters["beyond_floor_ms"] = Median(beyond);
      }
      state.counters["pace"] = static_cast<double>(wall.count()) / (tosses * length.count());
    }
  }
  state.counters["sound_ms"] = Ms(length).count();
}

// Many tosses one after another, as a long run plays them, recorded: the
// tosses whose sound was never heard, and those that ended late.
void Soak(benchmark::State& state, ServerKind kind, int tosses) {
  const Stage stage(kind, nullptr);
  if (!stage.Up(state)) return;
  const fs::path& dir = stage.dir;
  const morvesta::testing::PrivateServer& server = stage.server;
  const auto length = stage.decoded->Length();
  {
    morvesta::testing::PlainLoop loop;
    morvesta::TossSound sound = loop.Sound({dir});
    loop.Toss(sound);
    for (auto _ : state) {
      morvesta::testing::SinkRecorder recorder(server);
      if (!recorder.ok()) {
        state.SkipWithError("the recorder did not start");
        break;
      }
      std::vector<double> over;
      Clock::duration wall{};
      for (int i = 0; i < tosses; ++i) {
        const auto took = loop.Toss(sound);
        wall += took;
        over.push_back(Ms(took - length).count());
      }
      const std::vector<morvesta::testing::Burst> bursts =
          morvesta::testing::SoundsIn(recorder.Stop(), *stage.decoded);
      state.SetIterationTime(std::chrono::duration<double>(wall).count());
      CountOvershoot(state, over);
      state.counters["heard"] = static_cast<double>(bursts.size());
      state.counters["silent"] = std::max(0.0, tosses - static_cast<double>(bursts.size()));
      state.counters["over_30ms"] = static_cast<double>(
          std::count_if(over.begin(), over.end(), [](double o) { return o > 30; }));
      state.counters["recording_lost_ms"] = recorder.Lost().count();
    }
  }
  state.counters["sound_ms"] = Ms(length).count();
}

// Ten coins' tally, 1024 trials as the binomial spreads them, with one
// empty row so that a click is made too.
constexpr std::int16_t kTenCoins[] = {0, 10, 44, 117, 205, 246, 205, 117, 44, 10, 1};

// The sweep that a key makes: the tally's, or the theory's of the same
// trials.
PcmSound MakeSweep(bool theory) {
  if (!theory) return morvesta::SweepSound(morvesta::SweepSlots(kTenCoins, 10));
  const morvesta::BinomialTheory ten = morvesta::TheoryOf(10);
  std::array<double, morvesta::kTallyRows> expected{};
  for (int row = 0; row < morvesta::kTallyRows; ++row) expected[row] = ten.share[row] * 1024;
  return morvesta::SweepSound(morvesta::TheorySweepSlots(kTenCoins, 10, expected),
                              morvesta::SweepTimbre::kBowed);
}

void SweepSynthesis(benchmark::State& state, bool theory) {
  std::vector<double> took;
  for (auto _ : state) {
    const auto start = Clock::now();
    PcmSound sweep = MakeSweep(theory);
    benchmark::DoNotOptimize(sweep.samples.data());
    took.push_back(Ms(Clock::now() - start).count());
  }
  state.counters["ms"] = Median(took);
  state.counters["p90_ms"] = Quantile(took, 0.9);
  state.counters["max_ms"] = *std::max_element(took.begin(), took.end());
}

void SweepFirstSample(benchmark::State& state, ServerKind kind, int sweeps, bool theory) {
  const Stage stage(kind, nullptr);
  if (!stage.Up(state)) return;
  // Long enough for any first note; the rest of the sweep is cut off.
  constexpr auto kListen = std::chrono::milliseconds(1000);
  std::mt19937 random(2026);
  morvesta::testing::PlainLoop loop;
  morvesta::TossSound sound = loop.Sound({stage.dir});
  // At the graph's own rate, so that nothing is resampled on the way.
  morvesta::testing::SinkRecorder recording(
      stage.server, morvesta::testing::SinkRecorder::Start::kOnceSounding, 48000);
  if (!recording.ok()) {
    state.SkipWithError("the recorder did not start");
    return;
  }
  // Plays a sweep from `key`; when it was made and handed on.
  const auto sweepFor = [&](const Clock::time_point key) {
    PcmSound sweep = MakeSweep(theory);
    const auto made = Clock::now();
    sound.PlaySweep(std::move(sweep), [] {});
    loop.RunFor(key + kListen - Clock::now());
    sound.StopSweep();
    loop.Settle();
    // A pause of a random part of a period, so that keys meet each phase
    // of the graph's cycle alike, after the time a listener takes anyway.
    loop.RunFor(std::chrono::milliseconds(300) +
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20'000)(random)));
    return made;
  };
  sweepFor(Clock::now());
  for (auto _ : state) {
    std::vector<double> took, played;
    for (int i = 0; i < sweeps; ++i) {
      const auto key = Clock::now();
      const auto made = sweepFor(key);
      const auto first = recording.FirstSound(key, key + kListen, 64);
      if (!first) {
        state.SkipWithError("a sweep's first note was not heard within a second");
        return;
      }
      took.push_back(Ms(*first - key).count());
      played.push_back(Ms(*first - made).count());
    }
    state.counters["ms"] = Median(took);
    state.counters["p90_ms"] = Quantile(took, 0.9);
    state.counters["max_ms"] = *std::max_element(took.begin(), took.end());
    state.counters["lead_ms"] = Ms(morvesta::kSweepHeardLead).count();
    // The same from PlaySweep, the synthesis left out.
    state.counters["from_play_ms"] = Median(played);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = morvesta::bench::BriefRun(argc, argv);
  const int tosses = brief ? 3 : 40;
  for (ServerKind kind : morvesta::testing::kAllServerKinds) {
    for (bool shortSound : {false, true}) {
      const std::string name = std::string("BM_Toss/") + morvesta::testing::KindName(kind) +
                               (shortSound ? "/tone_50ms" : "/lighter_wav");
      benchmark::RegisterBenchmark(name.c_str(), Toss, kind, shortSound, tosses)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (ServerKind kind : morvesta::testing::kAllServerKinds) {
    if (brief || !morvesta::testing::IsPipeWire(kind)) continue;
    const std::string name =
        std::string("BM_Soak/") + morvesta::testing::KindName(kind) + "/lighter_wav";
    benchmark::RegisterBenchmark(name.c_str(), Soak, kind, 1000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (bool theory : {false, true}) {
    const std::string of = theory ? "/theory" : "";
    benchmark::RegisterBenchmark(("BM_SweepSynthesis/ten_coins" + of).c_str(), SweepSynthesis,
                                 theory)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SweepFirstSample/pipewire" + of).c_str(), SweepFirstSample,
                                 ServerKind::kPipeWire, brief ? 2 : 30, theory)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
