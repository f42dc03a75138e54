#include "tests/sound/sink_recorder.h"

#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/sound/private_server.h"

extern char** environ;

namespace morvesta::testing {

SinkRecorder::SinkRecorder(const std::string& sink) : dir_(MakeTempDir()) {
  const std::string file = (dir_ / "heard.wav").string();
  std::vector<std::string> args = {"parecord",          "--device=" + sink + ".monitor",
                                   "--channels=2",      "--rate=44100",
                                   "--format=s16le",    "--file-format=wav",
                                   "--latency-msec=10", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "parecord", nullptr, nullptr, argv.data(), environ) != 0) return;
  pid_ = pid;
  // Ready once the first silence from the sink has come in.
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    if (std::filesystem::exists(file, error) && std::filesystem::file_size(file, error) > 8192) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop();
}

SinkRecorder::~SinkRecorder() {
  if (pid_ > 0) Stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::int16_t> SinkRecorder::Stop() {
  if (pid_ <= 0) return {};
  // Let the last sound's tail come through the monitor first.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(pid_, SIGINT);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;

  SF_INFO info{};
  SNDFILE* file = sf_open((dir_ / "heard.wav").c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<std::int16_t> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_short(file, interleaved.data(), info.frames);
  sf_close(file);
  interleaved.resize(static_cast<std::size_t>(got) * info.channels);
  PcmSound heard{info.samplerate, info.channels, std::move(interleaved)};
  return Magnitudes(heard);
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
      bursts.push_back({i, i, 0});
      open = true;
    }
    bursts.back().peak = std::max<int>(bursts.back().peak, frames[i]);
  }
  return bursts;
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
