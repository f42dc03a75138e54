// The toss sound against each kind of sound server that users' machines
// run, each started privately for the test: what is really heard on its
// sink, that each toss's end comes as late as its sound's and little later,
// that the sound never holds its caller up, and that no stream is left
// open once the tosses are over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound/default_tone.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoder.h"
#include "tests/sound/plain_loop.h"
#include "tests/sound/private_server.h"
#include "tests/sound/sink_recorder.h"
#include "tests/sound/stderr_capture.h"
#include "tests/sound/wav_files.h"

namespace morvesta::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kTenMs = 441;  // frames at 44.1 kHz

// A toss that runs this far past its sound is one that a class hears as a
// stall between tosses: today's servers take a few tens of milliseconds.
constexpr milliseconds kStall{150};

// Where each burst lies in the recording, in ms, and how loud it peaks: what
// tells a split toss from a stray click.
std::string Described(const std::vector<Burst>& bursts) {
  std::string text = "bursts (start ms, length ms, peak):";
  for (const Burst& b : bursts) {
    const auto ms = [](std::size_t frames) { return std::to_string(frames * 10 / kTenMs); };
    text += " (" + ms(b.first) + ", " + ms(b.Frames()) + ", " + std::to_string(b.peak) + ")";
  }
  return text;
}

class PlaybackBase {
 protected:
  explicit PlaybackBase(ServerKind kind) : server(kind) {}
  ~PlaybackBase() { fs::remove_all(dir); }

  // Plays `count` tosses; how long each took to be heard.
  std::vector<Clock::duration> Toss(int count) {
    std::vector<Clock::duration> lengths;
    for (int i = 0; i < count; ++i) lengths.push_back(loop.Toss(sound));
    return lengths;
  }

  // Stops the recording and finds in it `count` bursts, apart from one
  // another, each as long as `expected` (to 10 ms) and as loud (to 3 %:
  // PipeWire resamples to its graph's rate and back, which moves a peak a
  // little).
  //
  // A recording that holds anything else is first asked whether it kept
  // the whole time it ran: one that lost time has dropped sound, and then
  // the fault is the recorder's, which it says, not the toss's. One that
  // holds just the bursts is the toss heard right, even if its sink's clock
  // fell behind the wall clock for a moment, as a busy machine makes a
  // test server's sink do: that loses time but drops nothing.
  void ExpectHeard(SinkRecorder& recorder, const PcmSound& expected, int count) {
    const std::vector<std::int16_t> heard = recorder.Stop();
    const std::vector<std::int16_t> own = Magnitudes(expected);
    const std::vector<Burst> ownBursts = FindBursts(own, own.size());
    ASSERT_EQ(ownBursts.size(), 1u);
    std::vector<Burst> bursts = FindBursts(heard, LongestInnerSilence(own));
    // The resampler's filter also rings on for a few frames after a sound,
    // some 70 dB down, where nobody hears anything.
    std::erase_if(bursts, [](const Burst& b) { return b.peak < 16; });
    const auto likeOwn = [&](const Burst& b) {
      return std::abs(static_cast<double>(b.Frames()) - ownBursts[0].Frames()) <= kTenMs &&
             std::abs(b.peak - ownBursts[0].peak) <= ownBursts[0].peak * 0.03;
    };
    if (bursts.size() != static_cast<std::size_t>(count) || !std::ranges::all_of(bursts, likeOwn)) {
      ASSERT_TRUE(KeptTime(recorder));
    }
    ASSERT_EQ(bursts.size(), static_cast<std::size_t>(count)) << Described(bursts);
    for (const Burst& b : bursts) {
      EXPECT_NEAR(static_cast<double>(b.Frames()), ownBursts[0].Frames(), kTenMs);
      EXPECT_NEAR(b.peak, ownBursts[0].peak, ownBursts[0].peak * 0.03);
    }
  }

  // The streams of this process that the server still has, by its index.
  std::string OwnStreamIndexes() {
    return ShellOutput(
        "pactl list sink-inputs | awk '/^Sink Input #/ { i = $3 } "
        "/application.process.id = \"" +
        std::to_string(getpid()) + "\"/ { printf \"%s \", i }'");
  }
  int OwnStreams() {
    std::istringstream indexes(OwnStreamIndexes());
    return static_cast<int>(std::distance(std::istream_iterator<std::string>(indexes),
                                          std::istream_iterator<std::string>()));
  }

  PrivateServer server;
  fs::path dir = MakeTempDir();
  PlainLoop loop;
  TossSound sound{loop.api(), {dir}};
};

// What must hold on every kind of server.
class ServerPlaybackTest : public PlaybackBase, public ::testing::TestWithParam<ServerKind> {
 protected:
  ServerPlaybackTest() : PlaybackBase(GetParam()) {}
  void SetUp() override { ASSERT_TRUE(server.ok()) << "the test's sound server did not start"; }
  // The dummy output of a machine without a sound card holds two seconds
  // before anything would be heard: there is nothing to listen to in time.
  bool Audible() const { return GetParam() != ServerKind::kStock; }
};

// What does not depend on the kind of server.
class PlaybackTest : public PlaybackBase, public ::testing::Test {
 protected:
  PlaybackTest() : PlaybackBase(ServerKind::kNull) {}
  void SetUp() override { ASSERT_TRUE(server.ok()) << "the test's sound server did not start"; }
};

TEST_P(ServerPlaybackTest, EachTossIsHeardWholeOnItsOwnAndTheCallLastsAsLong) {
  // The committed sound, and one much shorter than any server's buffer.
  for (const PcmSound& file : {*DecodeWav(CommittedSound()), Tone(50, 0.3)}) {
    SCOPED_TRACE(file.Length().count());
    WriteWav(dir / "lighter.wav", file);
    std::optional<SinkRecorder> recorder;
    if (Audible()) {
      recorder.emplace(server);
      ASSERT_TRUE(recorder->ok());
    }
    constexpr int kTosses = 5;
    StderrCapture stderrText;
    const auto lengths = Toss(kTosses);
    EXPECT_EQ(stderrText.Text(), "") << "a server that plays is no problem to report";
    if (recorder) ExpectHeard(*recorder, file, kTosses);
    for (const auto& length : lengths) {
      EXPECT_GE(length, file.Length());
      EXPECT_LE(length, file.Length() + kStall);
    }
  }
}

// One sound after another plays through one stream where the sound is
// heard: a new stream costs PipeWire some 20 ms a toss. On the dummy output
// each toss's stream is closed as soon as its time is up.
TEST_P(ServerPlaybackTest, TossesOfOneSoundShareAStream) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  Toss(1);
  const std::string first = OwnStreamIndexes();
  Toss(2);
  if (Audible()) {
    EXPECT_EQ(OwnStreams(), 1);
    EXPECT_EQ(OwnStreamIndexes(), first);
  } else {
    EXPECT_EQ(first, "");
    EXPECT_EQ(OwnStreams(), 0);
  }
}

TEST_P(ServerPlaybackTest, NoStreamIsLeftOpenOnceTheTossesAreOver) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  Toss(3);
  sound.Rest();  // as the window does when a run ends
  // The stream goes at once; the deadline only bounds a server that is slow
  // to tell so on a busy machine.
  const auto over = Clock::now();
  while (OwnStreams() > 0 && Clock::now() - over < milliseconds(5000)) {
    loop.RunFor(milliseconds(20));
  }
  EXPECT_EQ(OwnStreams(), 0) << "the device could never sleep";
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerPlaybackTest, ::testing::ValuesIn(kAllServerKinds),
                         [](const auto& info) { return std::string(KindName(info.param)); });

TEST_F(PlaybackTest, MissingFileGivesTheBuiltInTone) {
  SinkRecorder recorder(server);
  ASSERT_TRUE(recorder.ok());
  const auto lengths = Toss(2);
  ExpectHeard(recorder, DefaultTone(), 2);
  for (const auto& length : lengths) EXPECT_GE(length, DefaultTone().Length());
}

TEST_F(PlaybackTest, BrokenFilesGiveTheBuiltInToneWithinTheirBound) {
  for (const BrokenFile& broken : BrokenFiles()) {
    SCOPED_TRACE(broken.name);
    fs::create_directory(dir / "scratch");
    WriteBytes(dir / "lighter.wav", broken.make(dir / "scratch"));
    SinkRecorder recorder(server);
    ASSERT_TRUE(recorder.ok());
    const auto lengths = Toss(1);
    ExpectHeard(recorder, DefaultTone(), 1);
    EXPECT_GE(lengths[0], DefaultTone().Length());
    EXPECT_LE(lengths[0], DefaultTone().Length() + milliseconds(1000));
  }
}

TEST_F(PlaybackTest, FileDroppedInBetweenTossesIsHeardFromTheNextToss) {
  // The second is longer than a stream's buffer, so it goes out in pieces.
  const PcmSound first = Tone(120, 0.3), second = Tone(2500, 0.6, 44100, 2);
  WriteWav(dir / "lighter.wav", first);
  SinkRecorder one(server);
  ASSERT_TRUE(one.ok());
  Toss(1);
  ExpectHeard(one, first, 1);

  WriteWav(dir / "lighter.wav", second);
  SinkRecorder two(server);
  ASSERT_TRUE(two.ok());
  Toss(1);
  ExpectHeard(two, second, 1);
}

// The first toss connects, the others play through the connection made:
// none of them holds its caller until the sound has ended, and the end is
// told from the loop, never from within Play.
TEST_F(PlaybackTest, PlayReturnsAtOnceAndTheEndComesFromTheLoop) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  const auto length = DecodeWav(CommittedSound())->Length();
  for (int toss = 0; toss < 3; ++toss) {
    SCOPED_TRACE(toss);
    bool heard = false;
    const auto start = Clock::now();
    sound.Play([&heard] { heard = true; });
    const auto returned = Clock::now();
    EXPECT_FALSE(heard);
    EXPECT_LT(returned - start, length) << "Play waited for the sound";
    ASSERT_TRUE(loop.RunUntil([&heard] { return heard; }));
    EXPECT_GE(Clock::now() - start, length);
  }
}

TEST_F(PlaybackTest, ConnectsAtTheFirstTossAndKeepsTheConnection) {
  auto clients = [] {
    return Shell("exit $(pactl list clients | grep -c 'application.process.id = \"" +
                 std::to_string(getpid()) + "\"')");
  };
  const int before = clients();
  TossSound fresh{loop.api(), {dir}};
  EXPECT_EQ(clients(), before);
  loop.Toss(fresh);
  EXPECT_EQ(clients(), before + 1);
  loop.Toss(fresh);
  EXPECT_EQ(clients(), before + 1);
}

}  // namespace
}  // namespace morvesta::testing
