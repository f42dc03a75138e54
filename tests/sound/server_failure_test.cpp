// The toss when the sound server is missing, freezes or dies: the call
// still blocks for the sound's length, never much past it, says at most
// one line, and a run of trials completes. Each test that needs a server
// starts its own, so that it can be frozen or killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>

#include "engine/experiment.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoder.h"
#include "platform/uniform_random.h"
#include "tests/sound/private_server.h"
#include "tests/sound/sink_recorder.h"
#include "tests/sound/stderr_capture.h"
#include "tests/sound/wav_files.h"
#include "tests/support/null_window.h"

namespace morvesta::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Time for the waiting thread to wake and return once a deadline has come.
constexpr milliseconds kWakeSlack{250};

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class ServerFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(CommittedSound(), dir / "lighter.wav");
    length = DecodeWav(CommittedSound())->Length();
  }
  ~ServerFailureTest() override { fs::remove_all(dir); }

  Clock::duration TimedToss(const std::function<void()>& keepAlive = [] {}) {
    const auto start = Clock::now();
    sound.Play(keepAlive);
    return Clock::now() - start;
  }

  fs::path dir = MakeTempDir();
  TossSound sound{{dir}};
  Clock::duration length{};
};

TEST_F(ServerFailureTest, NoServerWaitsTheSoundsLengthInSilenceSayingOneLine) {
  ScopedEnv noServer("PULSE_SERVER", "unix:" + (dir / "nobody-listens").string());
  StderrCapture stderrText;
  for (int i = 0; i < 3; ++i) {
    int keptAlive = 0;
    EXPECT_GE(TimedToss([&] { ++keptAlive; }), length);
    EXPECT_GT(keptAlive, 0);
  }
  EXPECT_LE(Lines(stderrText.Text()), 1) << stderrText.Text();
}

TEST_F(ServerFailureTest, FrozenServerHoldsNoTossPastItsBoundAndIsTriedAgain) {
  PrivateServer server;
  ASSERT_TRUE(server.ok());
  TimedToss();  // connected and playing

  // Frozen in the middle of a sound, then at the start of the next two.
  bool frozen = false;
  const auto took = TimedToss([&] {
    if (!frozen) server.Freeze();
    frozen = true;
  });
  EXPECT_LE(took, length + milliseconds(1000) + kWakeSlack);
  for (int i = 0; i < 2; ++i) {
    const auto took = TimedToss();
    EXPECT_GE(took, length);
    EXPECT_LE(took, length + milliseconds(1000) + kWakeSlack);
  }

  server.Thaw();
  SinkRecorder recorder("morvesta_test");
  ASSERT_TRUE(recorder.ok());
  TimedToss();
  const auto heard = FindBursts(recorder.Stop(), 441);
  EXPECT_EQ(heard.size(), 1u) << "the toss after the thaw connects anew and is heard";
}

// Just enough of a window to run an experiment, whose toss sound is the
// real one and whose keepAlive can do harm at a chosen toss.
class SoundOnlyWindow final : public NullWindow {
 public:
  SoundOnlyWindow(SoundPlayer& sound, std::function<void(int toss)> keepAlive)
      : NullWindow("20", "10"), sound_(sound), keepAlive_(std::move(keepAlive)) {}

  int tosses = 0;
  std::vector<Clock::duration> lengths;

  void PlayTossSound() override {
    ++tosses;
    const auto start = Clock::now();
    sound_.Play([this] { keepAlive_(tosses); });
    lengths.push_back(Clock::now() - start);
  }

 private:
  SoundPlayer& sound_;
  std::function<void(int)> keepAlive_;
};

TEST_F(ServerFailureTest, ServerKilledDuringARunOfTwentyTrialsLeavesTheRunComplete) {
  PrivateServer server;
  ASSERT_TRUE(server.ok());
  // The server dies in the middle of the fifth toss's sound.
  bool killed = false;
  SoundOnlyWindow window(sound, [&](int toss) {
    if (toss == 5 && !killed) {
      server.Kill();
      killed = true;
    }
  });
  UniformRandom random;
  Experiment experiment(window, random);

  StderrCapture stderrText;
  const auto start = Clock::now();
  experiment.Run();
  const auto wall = Clock::now() - start;

  EXPECT_TRUE(killed);
  EXPECT_EQ(window.tosses, 20);
  EXPECT_EQ(experiment.TrialsDone, 20);
  EXPECT_EQ(std::accumulate(experiment.HeadTally.begin(), experiment.HeadTally.end(), 0), 20);
  for (const auto& took : window.lengths) {
    EXPECT_GE(took, length);
    EXPECT_LE(took, length + milliseconds(1000) + kWakeSlack);
  }
  EXPECT_GE(wall, 20 * length);
  EXPECT_LE(Lines(stderrText.Text()), 1) << stderrText.Text();
}

}  // namespace
}  // namespace morvesta::testing
