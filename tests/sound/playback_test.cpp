// The toss sound against the shared test server: what is really heard on
// its sink, and that each call blocks for it. Needs with-pulse.sh; without
// a server in the environment these are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/default_tone.h"
#include "platform/sound/keep_alive.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoder.h"
#include "tests/sound/private_server.h"
#include "tests/sound/sink_recorder.h"
#include "tests/sound/wav_files.h"

namespace morvesta::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kTenMs = 441;  // frames at 44.1 kHz

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER"))
      GTEST_SKIP() << "no test sound server (run under with-pulse.sh)";
    // A null sink of this test's own, as the default for its streams: other
    // tests may play into the server's default sink at the same time (the
    // window's own tests click スタート), and must not be heard here.
    sink = "morvesta_heard_" + std::to_string(getpid());
    module = ShellOutput("pactl load-module module-null-sink sink_name=" + sink +
                         " format=s16le rate=44100 channels=2 norewinds=1");
    ASSERT_FALSE(module.empty()) << "could not make a sink to record";
    ownSink.emplace("PULSE_SINK", sink);
  }
  void TearDown() override {
    if (!module.empty()) Shell("pactl unload-module " + module);
  }
  ~PlaybackTest() override { fs::remove_all(dir); }

  // Plays `count` tosses; each call's length.
  std::vector<Clock::duration> Toss(int count) {
    std::vector<Clock::duration> lengths;
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      sound.Play([] {});
      lengths.push_back(Clock::now() - start);
    }
    return lengths;
  }

  // The recording holds `count` bursts, apart from one another, each as long
  // as `expected` (to 10 ms) and as loud (to 1 %).
  void ExpectHeard(const std::vector<std::int16_t>& heard, const PcmSound& expected, int count) {
    const std::vector<std::int16_t> own = Magnitudes(expected);
    const std::vector<Burst> ownBursts = FindBursts(own, own.size());
    ASSERT_EQ(ownBursts.size(), 1u);
    const std::vector<Burst> bursts = FindBursts(heard, LongestInnerSilence(own));
    ASSERT_EQ(bursts.size(), static_cast<std::size_t>(count));
    for (const Burst& b : bursts) {
      EXPECT_NEAR(static_cast<double>(b.Frames()), ownBursts[0].Frames(), kTenMs);
      EXPECT_NEAR(b.peak, ownBursts[0].peak, ownBursts[0].peak * 0.01);
    }
  }

  std::string sink, module;
  std::optional<ScopedEnv> ownSink;
  fs::path dir = MakeTempDir();
  TossSound sound{{dir}};
};

TEST_F(PlaybackTest, EachTossIsHeardWholeOnItsOwnAndTheCallLastsAsLong) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  const auto file = DecodeWav(CommittedSound());
  ASSERT_TRUE(file);

  SinkRecorder recorder(sink);
  ASSERT_TRUE(recorder.ok());
  constexpr int kTosses = 5;
  const auto start = Clock::now();
  const auto lengths = Toss(kTosses);
  const auto wall = Clock::now() - start;
  const std::vector<std::int16_t> heard = recorder.Stop();

  ExpectHeard(heard, *file, kTosses);
  for (const auto& length : lengths) EXPECT_GE(length, file->Length());
  EXPECT_GE(wall, kTosses * file->Length());
}

TEST_F(PlaybackTest, MissingFileGivesTheBuiltInTone) {
  SinkRecorder recorder(sink);
  ASSERT_TRUE(recorder.ok());
  const auto lengths = Toss(2);
  ExpectHeard(recorder.Stop(), DefaultTone(), 2);
  for (const auto& length : lengths) EXPECT_GE(length, DefaultTone().Length());
}

TEST_F(PlaybackTest, BrokenFilesGiveTheBuiltInToneWithinTheirBound) {
  for (const BrokenFile& broken : BrokenFiles()) {
    SCOPED_TRACE(broken.name);
    fs::create_directory(dir / "scratch");
    WriteBytes(dir / "lighter.wav", broken.make(dir / "scratch"));
    SinkRecorder recorder(sink);
    ASSERT_TRUE(recorder.ok());
    const auto lengths = Toss(1);
    ExpectHeard(recorder.Stop(), DefaultTone(), 1);
    EXPECT_GE(lengths[0], DefaultTone().Length());
    EXPECT_LE(lengths[0], DefaultTone().Length() + milliseconds(1000));
  }
}

TEST_F(PlaybackTest, FileDroppedInBetweenTossesIsHeardFromTheNextToss) {
  // The second is longer than a stream's buffer, so it goes out in pieces.
  const PcmSound first = Tone(120, 0.3), second = Tone(2500, 0.6, 44100, 2);
  WriteWav(dir / "lighter.wav", first);
  SinkRecorder one(sink);
  Toss(1);
  ExpectHeard(one.Stop(), first, 1);

  WriteWav(dir / "lighter.wav", second);
  SinkRecorder two(sink);
  Toss(1);
  ExpectHeard(two.Stop(), second, 1);
}

TEST_F(PlaybackTest, KeepAliveRunsThroughoutTheWait) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  std::vector<Clock::time_point> calls;
  const auto start = Clock::now();
  sound.Play([&] { calls.push_back(Clock::now()); });
  calls.push_back(Clock::now());
  auto last = start;
  for (const auto& call : calls) {
    EXPECT_LE(call - last, milliseconds(50));
    last = call;
  }
}

TEST_F(PlaybackTest, ConnectsAtTheFirstTossAndKeepsTheConnection) {
  // This process's connections only: others may come and go meanwhile.
  auto clients = [] {
    return Shell("exit $(pactl list clients | grep -c 'application.process.id = \"" +
                 std::to_string(getpid()) + "\"')");
  };
  const int before = clients();
  TossSound fresh{{dir}};
  EXPECT_EQ(clients(), before);
  fresh.Play([] {});
  EXPECT_EQ(clients(), before + 1);
  fresh.Play([] {});
  EXPECT_EQ(clients(), before + 1);
}

}  // namespace
}  // namespace morvesta::testing
