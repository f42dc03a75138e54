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
#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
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

extern char** environ;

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

// The monitor of a PipeWire server's sink, recorded with PipeWire's own
// client, and when a device would have played each frame, by this
// process's clock. At each cycle the sink takes in a period's frames, which
// a device then plays out over the period, and the recorder hands them on
// at once: so a frame plays no earlier than the time of any read that
// brings it or follows, less the frames after it in that read, plus a
// period. The nearest reads say it best; one that waited only seems later,
// and a stretch that the recorder dropped elsewhere moves nothing.
class TimedRecording {
 public:
  static constexpr int kRate = 48000;  // the graph's own, so nothing is resampled on the way

  explicit TimedRecording(const morvesta::testing::PrivateServer& server) {
    const std::string runtime = "PIPEWIRE_RUNTIME_DIR=" + server.runtimeDir().string();
    std::vector<std::string> args = {"pw-record",
                                     "--target",
                                     server.sink(),
                                     "-P",
                                     "stream.capture.sink=true",
                                     "--rate",
                                     std::to_string(kRate),
                                     "--channels",
                                     "2",
                                     "--format",
                                     "s16",
                                     "-"};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "PIPEWIRE_RUNTIME_DIR=", 21) != 0) envp.push_back(*e);
    }
    envp.push_back(const_cast<char*>(runtime.c_str()));
    envp.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      pid_ = -1;
      return;
    }
    reader_ = std::thread([this, fd = fds[0]] { ReadAll(fd); });
  }
  TimedRecording(const TimedRecording&) = delete;
  TimedRecording& operator=(const TimedRecording&) = delete;
  ~TimedRecording() {
    if (pid_ > 0) kill(pid_, SIGINT);
    if (reader_.joinable()) reader_.join();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  // Whether frames have come within `within`.
  bool Started(Clock::duration within) {
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (!reads_.empty()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // When the first frame louder than `floor` played within [from, to), both
  // by this process's clock, once the recording holds all of it; nothing if
  // none did.
  std::optional<Clock::time_point> FirstSound(Clock::time_point from, Clock::time_point to,
                                              int floor) {
    while (Clock::now() < to + std::chrono::milliseconds(300)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex_);
    // Roughly where the frames of [from, to) lie, to look for the sound.
    Clock::time_point start = Clock::time_point::max();
    for (const Read& r : reads_) {
      if (r.at >= from && r.at < to + std::chrono::milliseconds(300)) {
        start = std::min(start, r.at - FramesTime(r.frames));
      }
    }
    if (start == Clock::time_point::max()) return std::nullopt;
    const std::size_t frames = samples_.size() / 2;
    for (std::size_t f = FrameAt(start, from); f < std::min(frames, FrameAt(start, to)); ++f) {
      if (std::abs(samples_[2 * f]) > floor || std::abs(samples_[2 * f + 1]) > floor) {
        return PlayedAt(f);
      }
    }
    return std::nullopt;
  }

 private:
  struct Read {
    Clock::time_point at;
    std::size_t frames;
  };

  static Clock::duration FramesTime(std::size_t frames) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / kRate));
  }
  static std::size_t FrameAt(Clock::time_point start, Clock::time_point t) {
    return t <= start
               ? 0
               : static_cast<std::size_t>(std::chrono::duration<double>(t - start).count() * kRate);
  }

  // Called with mutex_ held.
  Clock::time_point PlayedAt(std::size_t frame) const {
    const auto first = static_cast<std::size_t>(
        std::upper_bound(reads_.begin(), reads_.end(), frame,
                         [](std::size_t f, const Read& r) { return f < r.frames; }) -
        reads_.begin());
    Clock::time_point taken = Clock::time_point::max();
    for (std::size_t i = first; i < std::min(reads_.size(), first + 8); ++i) {
      taken = std::min(taken, reads_[i].at - FramesTime(reads_[i].frames - frame));
    }
    return taken + FramesTime(Period(first));
  }

  // The frames of a cycle near read `at`. The recorder writes a period in
  // pieces, one right after another: pieces that come together are one
  // period. One that came late brings more, so the middle one is taken.
  std::size_t Period(std::size_t at) const {
    std::vector<std::size_t> periods;
    const std::size_t from = at > 8 ? at - 8 : 0, to = std::min(reads_.size(), at + 8);
    std::size_t i = from;
    while (i < to) {
      std::size_t j = i + 1;
      while (j < reads_.size() && reads_[j].at - reads_[j - 1].at < std::chrono::milliseconds(5)) {
        ++j;
      }
      periods.push_back(reads_[j - 1].frames - (i > 0 ? reads_[i - 1].frames : 0));
      i = j;
    }
    if (periods.empty()) return 0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return periods[periods.size() / 2];
  }

  void ReadAll(int fd) {
    std::vector<char> partial;
    for (;;) {
      char bytes[1 << 15];
      const ssize_t got = read(fd, bytes, sizeof bytes);
      const auto at = Clock::now();
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      partial.insert(partial.end(), bytes, bytes + got);
      const std::size_t whole = partial.size() / 4 * 4;
      std::lock_guard lock(mutex_);
      const std::size_t before = samples_.size();
      samples_.resize(before + whole / 2);
      std::memcpy(samples_.data() + before, partial.data(), whole);
      partial.erase(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(whole));
      reads_.push_back({at, samples_.size() / 2});
    }
    close(fd);
  }

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::int16_t> samples_;  // guarded by mutex_, as are reads_
  std::vector<Read> reads_;
};

void SweepFirstSample(benchmark::State& state, ServerKind kind, int sweeps, bool theory) {
  const Stage stage(kind, nullptr);
  if (!stage.Up(state)) return;
  // Long enough for any first note; the rest of the sweep is cut off.
  constexpr auto kListen = std::chrono::milliseconds(1000);
  std::mt19937 random(2026);
  morvesta::testing::PlainLoop loop;
  morvesta::TossSound sound = loop.Sound({stage.dir});
  TimedRecording recording(stage.server);
  if (!recording.Started(std::chrono::seconds(5))) {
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
