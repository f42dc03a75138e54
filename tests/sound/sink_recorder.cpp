#include "tests/sound/sink_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace morvesta::testing {
namespace {

using std::chrono::milliseconds;
using Milliseconds = SinkRecorder::Milliseconds;

constexpr int kRate = SinkRecorder::kRate, kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);

// What a toss has handed the server by the time it returns has reached the
// recording within this much of the sink's own time: the sink's and the
// monitor's buffers.
constexpr milliseconds kTail{150};
// Time for a recorder that was held back to catch up, and for it to quit;
// and for one to start.
constexpr milliseconds kCatchUp{3000};
constexpr milliseconds kStartUp{5000};
// A read that tells the recording's start within this much of the earliest
// has come in on time: what a recorder that drops nothing shows stays under
// 2 ms on PulseAudio and 8 ms on PipeWire, whose recorder hands on its
// sound in blocks of another length than the graph's period.
constexpr Milliseconds kOnTime{10};

Milliseconds FramesTime(std::size_t frames, int rate = kRate) {
  return Milliseconds(static_cast<double>(frames) * 1000.0 / rate);
}

SinkRecorder::Clock::duration ClockTime(Milliseconds span) {
  return std::chrono::duration_cast<SinkRecorder::Clock::duration>(span);
}

Milliseconds Since(SinkRecorder::Clock::time_point t) {
  return t.time_since_epoch();
}

}  // namespace

SinkRecorder::SinkRecorder(const PrivateServer& server, Start start, int rate) : rate_(rate) {
  std::vector<std::string> args, env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("PIPEWIRE_RUNTIME_DIR=") || entry.starts_with("PIPEWIRE_REMOTE=")) {
      continue;
    }
    env.push_back(entry);
  }
  if (IsPipeWire(server.kind())) {
    // PipeWire's own client: recorded through PipeWire's PulseAudio
    // server, a monitor has been seen to lack whole stretches of its sound,
    // a second or two in three.
    args = {"pw-record",
            "--target",
            server.sink(),
            "-P",
            "stream.capture.sink=true",
            "--rate",
            std::to_string(rate_),
            "--channels",
            "2",
            "--format",
            "s16",
            "-"};
    env.push_back("PIPEWIRE_RUNTIME_DIR=" + server.runtimeDir().string());
  } else {
    args = {"parecord",         "--device=" + server.sink() + ".monitor",
            "--channels=2",     "--rate=" + std::to_string(rate_),
            "--format=s16le",   "--raw",
            "--latency-msec=10"};
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // Room for a second of sound, so that a reader held back for a moment
  // never holds the recorder back.
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 18);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  reader_ = std::thread(&SinkRecorder::ReadAll, this, fds[0]);
  if (start == Start::kAtOnce) {
    ok_ = true;
    return;
  }
  std::unique_lock lock(mutex_);
  came_.wait_for(lock, kStartUp, [this] { return !reads_.empty() || ended_; });
  ok_ = !reads_.empty();
  lock.unlock();
  if (!ok_) End();
}

SinkRecorder::~SinkRecorder() {
  End();
}

void SinkRecorder::ReadAll(int fd) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    const auto at = Clock::now();
    if (got < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (got <= 0) {
      ended_ = true;
      came_.notify_all();
      break;
    }
    bytes_.insert(bytes_.end(), buffer.data(), buffer.data() + got);
    reads_.push_back({at, bytes_.size() / kFrameBytes});
    came_.notify_all();
  }
  close(fd);
}

void SinkRecorder::End() {
  if (pid_ > 0) {
    kill(pid_, SIGINT);
    std::unique_lock lock(mutex_);
    if (!came_.wait_for(lock, kCatchUp, [this] { return ended_; })) kill(pid_, SIGKILL);
  }
  if (reader_.joinable()) reader_.join();
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

std::vector<std::int16_t> SinkRecorder::Stop() {
  if (!ok_) return {};
  ok_ = false;
  const auto stopAt = Clock::now();
  {
    std::unique_lock lock(mutex_);
    // Each read tells when the sink's clock began by the frames it brings:
    // a read that came late only seems to begin it later, while sound that
    // was dropped makes every read after it seem so. So the earliest of all
    // reads tells when the recording began, and the earliest of those after
    // Stop whether time went missing before them.
    const auto began = [this](const Read& r) { return Since(r.at) - FramesTime(r.frames, rate_); };
    const auto earliest = [&](std::size_t from) {
      Milliseconds e = Milliseconds::max();
      for (std::size_t i = from; i < reads_.size(); ++i) e = std::min(e, began(reads_[i]));
      return e;
    };
    const std::size_t after = static_cast<std::size_t>(
        std::find_if(reads_.begin(), reads_.end(), [&](const Read& r) { return r.at > stopAt; }) -
        reads_.begin());
    // Waits until the recording holds the sink's sound past the moment of
    // Stop, and has come in on time at least once since.
    came_.wait_until(lock, stopAt + kCatchUp, [&] {
      if (reads_.empty()) return ended_;
      const Milliseconds begun = earliest(0);
      return ended_ || (begun + FramesTime(reads_.back().frames, rate_) >= Since(stopAt) + kTail &&
                        earliest(after) - begun <= kOnTime);
    });
    if (reads_.empty()) {
      lock.unlock();
      End();
      return {};
    }
    // A recorder that stopped bringing sound lacks all the time since.
    const Read now{Clock::now(), reads_.back().frames};
    lost_ = std::min(earliest(after), began(now)) - earliest(0);
    ranFor_ = Since(now.at) - Since(reads_.front().at);
  }
  End();

  std::vector<std::int16_t> interleaved(bytes_.size() / sizeof(std::int16_t));
  std::memcpy(interleaved.data(), bytes_.data(), interleaved.size() * sizeof(std::int16_t));
  interleaved.resize(interleaved.size() / kChannels * kChannels);
  return Magnitudes(PcmSound{rate_, kChannels, std::move(interleaved)});
}

std::optional<SinkRecorder::Clock::time_point> SinkRecorder::FirstSound(Clock::time_point from,
                                                                        Clock::time_point to,
                                                                        int floor) {
  // The sink's own buffers and the monitor's hold it back by less.
  constexpr milliseconds kHeldBack{300};
  while (Clock::now() < to + kHeldBack) std::this_thread::sleep_for(milliseconds(10));
  std::lock_guard lock(mutex_);
  // Roughly where the frames of [from, to) lie, to look for the sound.
  Clock::time_point start = Clock::time_point::max();
  for (const Read& r : reads_) {
    if (r.at >= from && r.at < to + kHeldBack) {
      start = std::min(start, r.at - ClockTime(FramesTime(r.frames, rate_)));
    }
  }
  if (start == Clock::time_point::max()) return std::nullopt;
  const auto frameAt = [&](Clock::time_point t) {
    return t <= start
               ? std::size_t{0}
               : static_cast<std::size_t>(std::chrono::duration<double>(t - start).count() * rate_);
  };
  const auto loud = [&](std::size_t sample) {
    std::int16_t value;
    std::memcpy(&value, bytes_.data() + sample * sizeof value, sizeof value);
    return std::abs(value) > floor;
  };
  const std::size_t frames = bytes_.size() / kFrameBytes;
  for (std::size_t f = frameAt(from); f < std::min(frames, frameAt(to)); ++f) {
    if (loud(2 * f) || loud(2 * f + 1)) return PlayedAt(f);
  }
  return std::nullopt;
}

SinkRecorder::Clock::time_point SinkRecorder::PlayedAt(std::size_t frame) const {
  const auto first = static_cast<std::size_t>(
      std::upper_bound(reads_.begin(), reads_.end(), frame,
                       [](std::size_t f, const Read& r) { return f < r.frames; }) -
      reads_.begin());
  Clock::time_point taken = Clock::time_point::max();
  for (std::size_t i = first; i < std::min(reads_.size(), first + 8); ++i) {
    taken = std::min(taken, reads_[i].at - ClockTime(FramesTime(reads_[i].frames - frame, rate_)));
  }
  return taken + ClockTime(FramesTime(Period(first), rate_));
}

// The frames of a cycle near read `at`. The recorder writes a period in
// pieces, one right after another: pieces that come together are one
// period. One that came late brings more, so the middle one is taken.
std::size_t SinkRecorder::Period(std::size_t at) const {
  std::vector<std::size_t> periods;
  const std::size_t from = at > 8 ? at - 8 : 0, to = std::min(reads_.size(), at + 8);
  std::size_t i = from;
  while (i < to) {
    std::size_t j = i + 1;
    while (j < reads_.size() && reads_[j].at - reads_[j - 1].at < milliseconds(5)) ++j;
    periods.push_back(reads_[j - 1].frames - (i > 0 ? reads_[i - 1].frames : 0));
    i = j;
  }
  if (periods.empty()) return 0;
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  return periods[periods.size() / 2];
}

::testing::AssertionResult KeptTime(const SinkRecorder& recorder, Milliseconds missing) {
  if (recorder.Lost() < missing) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the recording lost " << std::lround(recorder.Lost().count()) << " ms of the "
         << std::lround(recorder.RanFor().count()) << " ms it ran";
}

std::vector<std::int16_t> Magnitudes(const PcmSound& sound) {
  std::vector<std::int16_t> out(sound.Frames());
  for (std::size_t f = 0; f < out.size(); ++f) {
    int m = 0;
    for (int c = 0; c < sound.channels; ++c) {
      m = std::max(m, std::abs(static_cast<int>(sound.samples[f * sound.channels + c])));
    }
    out[f] = static_cast<std::int16_t>(std::min(m, 32767));
  }
  return out;
}

std::vector<Burst> FindBursts(const std::vector<std::int16_t>& frames, std::size_t gap) {
  std::vector<Burst> bursts;
  bool open = false;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i] == 0) continue;
    if (open && i - bursts.back().last <= gap + 1) {
      bursts.back().last = i;
    } else {
      bursts.push_back({i, i, 0, 0, 0});
      open = true;
    }
    bursts.back().peak = std::max<int>(bursts.back().peak, frames[i]);
  }
  return bursts;
}

std::vector<Burst> JoinHoles(const std::vector<Burst>& bursts, std::size_t sound, std::size_t hole,
                             std::size_t slack) {
  std::vector<Burst> joined;
  for (const Burst& b : bursts) {
    if (!joined.empty()) {
      Burst& last = joined.back();
      const std::size_t silence = b.first - last.last - 1;
      if (last.Sounding() < sound && silence <= hole &&
          last.Sounding() + b.Sounding() <= sound + slack) {
        last.holeFrames += silence + b.holeFrames;
        last.holes += 1 + b.holes;
        last.last = b.last;
        last.peak = std::max(last.peak, b.peak);
        continue;
      }
    }
    joined.push_back(b);
  }
  return joined;
}

std::vector<Burst> SoundsIn(const std::vector<std::int16_t>& recording, const PcmSound& sound) {
  const std::vector<std::int16_t> own = Magnitudes(sound);
  std::vector<Burst> bursts = FindBursts(recording, LongestInnerSilence(own));
  // The resampler's filter also rings on for a few frames after a sound,
  // some 70 dB down, where nobody hears anything.
  std::erase_if(bursts, [](const Burst& b) { return b.peak < 16; });
  constexpr std::size_t kHole = kRate * 25 / 1000, kSlack = kRate * 10 / 1000;
  return JoinHoles(bursts, own.size(), kHole, kSlack);
}

SinkRecorder::Milliseconds LostAtStart(const std::vector<std::int16_t>& recording,
                                       const Burst& burst, const PcmSound& sound) {
  const std::vector<std::int16_t> own = Magnitudes(sound);
  // Loud enough to be no resampler's ringing, quiet enough to be the very
  // start of a strike.
  constexpr int kLoud = 200;
  const auto firstLoud =
      std::find_if(own.begin(), own.end(), [](std::int16_t f) { return f > kLoud; });
  if (firstLoud == own.end()) return Milliseconds(0);
  const auto ownStart = static_cast<std::ptrdiff_t>(firstLoud - own.begin());
  // Lined up by the body: from 7 ms in, past anything a start can lose, to
  // 140 ms or the sound's end.
  const std::ptrdiff_t from = std::min<std::ptrdiff_t>(kRate * 7 / 1000, std::ssize(own) / 4);
  const std::ptrdiff_t to = std::min<std::ptrdiff_t>(kRate * 140 / 1000, std::ssize(own));
  const auto first = static_cast<std::ptrdiff_t>(burst.first);
  std::ptrdiff_t best = first;
  double least = -1;
  for (std::ptrdiff_t at = first - kRate * 25 / 1000; at <= first + kRate * 2 / 1000; ++at) {
    double sum = 0;
    for (std::ptrdiff_t i = from; i < to; ++i) {
      const std::ptrdiff_t r = at + i;
      const double d = (r >= 0 && r < std::ssize(recording) ? recording[r] : 0) - own[i];
      sum += d * d;
    }
    if (least < 0 || sum < least) {
      least = sum;
      best = at;
    }
  }
  std::ptrdiff_t heard = first;
  while (heard <= static_cast<std::ptrdiff_t>(burst.last) && recording[heard] <= kLoud) ++heard;
  const std::ptrdiff_t lost = heard - best - ownStart;
  return FramesTime(static_cast<std::size_t>(std::max<std::ptrdiff_t>(lost, 0)));
}

std::size_t LongestInnerSilence(const std::vector<std::int16_t>& frames) {
  std::size_t longest = 0, run = 0;
  bool started = false;
  for (std::int16_t f : frames) {
    if (f != 0) {
      if (started) longest = std::max(longest, run);
      started = true;
      run = 0;
    } else {
      ++run;
    }
  }
  return longest;
}

}  // namespace morvesta::testing
