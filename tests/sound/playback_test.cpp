// The toss sound against each kind of sound server that users' machines
// run, each started privately for the test: what is really heard on its
// sink, the strike of each toss whole, that each toss's end comes as late
// as its sound's and little later, that the sound never holds its caller
// up, that no stream is left open once the tosses are over, and that a
// dummy output, and one too deep to wait for, still play every sound and
// are named once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/default_tone.h"
#include "platform/sound/pulse/pulse_output.h"
#include "platform/sound/tally_sweep.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoding.h"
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

// A toss that ends this late waited for the server's deadline: the sound
// was never heard to its end. How close to its sound a toss ends is pace,
// which sound_bench measures; a test only bounds a fault, with room for a
// busy machine.
constexpr auto kStall = TossSound::kDrainGrace;

// The most of a toss's start that a recording may lack: its strike is in
// its first milliseconds.
constexpr SinkRecorder::Milliseconds kStartKept{0.5};

// What the toss says, once, of the dummy output that both servers fall
// back on without a sound card.
const std::string kDummyOutputLine =
    "morvesta: the sound goes to \"Dummy Output\", which has no sound device behind it; nothing "
    "is heard until a device is chosen in the desktop's sound settings\n";
bool PlaysIntoADummy(ServerKind kind) {
  return kind == ServerKind::kStock || kind == ServerKind::kPipeWireDummy;
}

// Where each burst lies in the recording, in ms, how loud it peaks, and
// the holes joined into it: what tells a split toss from a stray click.
std::string Described(const std::vector<Burst>& bursts) {
  std::string text = "bursts (start ms, length ms, peak[, holes]):";
  for (const Burst& b : bursts) {
    const auto ms = [](std::size_t frames) { return std::to_string(frames * 10 / kTenMs); };
    text += " (" + ms(b.first) + ", " + ms(b.Frames()) + ", " + std::to_string(b.peak);
    if (b.holes > 0) text += ", " + std::to_string(b.holes) + " of " + ms(b.holeFrames);
    text += ")";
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

  // Records while `play` tosses `count` times, and finds in the recording
  // `count` bursts, apart from one another, each sounding as long as
  // `expected` (to 10 ms) and as loud (to 3 %: PipeWire resamples to its
  // graph's rate and back, which moves a peak a little).
  //
  // That holds of a recording that the test server did not damage. On a
  // busy machine its graph can be late for a period, which it then leaves
  // silent and drops (a hole, see JoinHoles), and its recorder can drop
  // one (the recording loses time). A damaged recording is judged by what
  // damage cannot fake: every toss's sound is there, in a hole, or in what
  // the recording lost.
  void ExpectHeard(const PcmSound& expected, int count, const std::function<void()>& play) {
    const double own = static_cast<double>(expected.Frames());
    const std::vector<std::int16_t> magnitudes = Magnitudes(expected);
    const int ownPeak = *std::ranges::max_element(magnitudes);
    SinkRecorder recorder(server);
    ASSERT_TRUE(recorder.ok());
    play();
    const std::vector<std::int16_t> recording = recorder.Stop();
    const std::vector<Burst> bursts = SoundsIn(recording, expected);
    const bool holed = std::ranges::any_of(bursts, [](const Burst& b) { return b.holes > 0; });
    const double lost = recorder.Lost().count() * 44.1;  // frames
    if (holed || lost >= kTenMs) {
      double accounted = lost;
      for (const Burst& b : bursts) accounted += static_cast<double>(b.Sounding() + b.holeFrames);
      EXPECT_GE(accounted + own, count * own)
          << "more than a toss's sound is missing from a damaged recording, which lost "
          << recorder.Lost().count() << " ms and holds " << Described(bursts);
      return;
    }
    ASSERT_EQ(bursts.size(), static_cast<std::size_t>(count)) << Described(bursts);
    for (const Burst& b : bursts) {
      EXPECT_NEAR(static_cast<double>(b.Sounding()), own, kTenMs) << Described(bursts);
      EXPECT_NEAR(b.peak, ownPeak, ownPeak * 0.03) << Described(bursts);
      EXPECT_LE(LostAtStart(recording, b, expected).count(), kStartKept.count())
          << "ms of the start of the sound are missing at " << b.first * 10 / kTenMs << " ms; "
          << Described(bursts);
    }
  }

  PrivateServer server;
  fs::path dir = MakeTempDir();
  PlainLoop loop;
  TossSound sound = loop.Sound({dir});
};

// What must hold on every kind of server. The stock server's dummy output
// is deep for its first seconds; a recorder started there waits until it
// plays, and by then it is shallow.
class ServerPlaybackTest : public PlaybackBase, public ::testing::TestWithParam<ServerKind> {
 protected:
  ServerPlaybackTest() : PlaybackBase(GetParam()) {}
  void SetUp() override { ASSERT_TRUE(server.ok()) << "the test's sound server did not start"; }
  // What the first toss says: of a dummy output, once.
  std::string FirstLines() const { return PlaysIntoADummy(GetParam()) ? kDummyOutputLine : ""; }
};

// What does not depend on the kind of server.
class PlaybackTest : public PlaybackBase, public ::testing::Test {
 protected:
  PlaybackTest() : PlaybackBase(ServerKind::kNull) {}
  void SetUp() override { ASSERT_TRUE(server.ok()) << "the test's sound server did not start"; }
};

// Whole from its very first sample, the strike included, which PulseAudio
// once rewound away from a recording of its dummy output (see
// pulse_output.h).
TEST_P(ServerPlaybackTest, EachTossIsHeardWholeOnItsOwnAndTheCallLastsAsLong) {
  // The committed sound, and one much shorter than any server's buffer.
  std::string lines = FirstLines();
  for (const PcmSound& file : {*DecodeWav(CommittedSound()), Tone(50, 0.3)}) {
    SCOPED_TRACE(file.Length().count());
    WriteWav(dir / "lighter.wav", file);
    constexpr int kTosses = 5;
    ExpectHeard(file, kTosses, [&] {
      StderrCapture stderrText;
      for (const auto& length : Toss(kTosses)) {
        EXPECT_GE(length, file.Length());
        EXPECT_LT(length, file.Length() + kStall);
      }
      EXPECT_EQ(stderrText.Text(), std::exchange(lines, ""))
          << "a server that plays is no problem to report";
    });
  }
}

// One sound after another plays through one stream: a new stream costs
// PipeWire some 20 ms a toss, and PulseAudio's start of a stream would
// rewind the strike away.
TEST_P(ServerPlaybackTest, TossesOfOneSoundShareAStream) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  Toss(1);
  const std::string first = server.OwnStreamIndexes();
  Toss(2);
  EXPECT_EQ(server.OwnStreams(), 1);
  EXPECT_EQ(server.OwnStreamIndexes(), first);
}

TEST_P(ServerPlaybackTest, NoStreamIsLeftOpenOnceTheTossesAreOver) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  Toss(3);
  sound.Rest();  // as the window does when a run ends
  // The stream goes at once; the deadline only bounds a server that is slow
  // to tell so on a busy machine.
  const auto over = Clock::now();
  while (server.OwnStreams() > 0 && Clock::now() - over < milliseconds(5000)) {
    loop.RunFor(milliseconds(20));
  }
  EXPECT_EQ(server.OwnStreams(), 0) << "the device could never sleep";
}

// The sweep of a tally of ten coins, some three seconds long.
PcmSound TenCoinSweep() {
  const std::int16_t bell[] = {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 0};
  return SweepSound(SweepSlots(bell, 10));
}

// Played through the toss's own output: to its end, its end told once it
// is over, and then nothing left open.
TEST_P(ServerPlaybackTest, ASweepIsHeardToItsEndAndLeavesNoStreamOpen) {
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  Toss(1);  // as after a run
  sound.Rest();
  const PcmSound sweep = TenCoinSweep();
  StderrCapture stderrText;
  const auto start = Clock::now();
  bool heard = false;
  sound.PlaySweep(sweep, [&heard] { heard = true; });
  ASSERT_TRUE(loop.RunUntil([&heard] { return heard; }));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, sweep.Length());
  EXPECT_LT(took, sweep.Length() + kStall);
  EXPECT_EQ(stderrText.Text(), "");
  const auto over = Clock::now();
  while (server.OwnStreams() > 0 && Clock::now() - over < milliseconds(5000)) {
    loop.RunFor(milliseconds(20));
  }
  EXPECT_EQ(server.OwnStreams(), 0) << "the device could never sleep";
}

// Silenced a second in: what the sink plays a moment later is the tosses
// that follow, whole, and nothing of the sweep; its end is never told.
TEST_P(ServerPlaybackTest, AStoppedSweepFallsSilentAtOnceAndTheTossesAfterItAreHeard) {
  const PcmSound file = *DecodeWav(CommittedSound());
  WriteWav(dir / "lighter.wav", file);
  Toss(1);
  bool heard = false;
  sound.PlaySweep(TenCoinSweep(), [&heard] { heard = true; });
  loop.RunFor(milliseconds(1000));
  sound.StopSweep();
  // What the sink had already mixed, a period or so, is over by then.
  loop.RunFor(milliseconds(100));
  const auto play = [&] {
    StderrCapture stderrText;
    for (const auto& length : Toss(2)) EXPECT_LT(length, file.Length() + kStall);
    EXPECT_EQ(stderrText.Text(), "");
  };
  // Two seconds of the sweep were still to come.
  ExpectHeard(file, 2, play);
  loop.RunFor(milliseconds(2100));
  EXPECT_FALSE(heard);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerPlaybackTest, ::testing::ValuesIn(kAllServerKinds),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// The line of a sink too deep to wait for, with its delay in ms.
const std::regex kBehindLine(
    "morvesta: the sound output \"Dummy Output\" is ([0-9]+) ms behind; tosses are heard late\n");

// Where both servers have only the dummy output that they fall back on
// without a sound card, it is named once, and the tosses and the sweep go
// on as on any sink.
class DummyOutputTest : public PlaybackBase, public ::testing::TestWithParam<ServerKind> {
 protected:
  DummyOutputTest() : PlaybackBase(GetParam()) {}
  void SetUp() override { ASSERT_TRUE(server.ok()) << "the test's sound server did not start"; }
};

TEST_P(DummyOutputTest, IsNamedOnceAndTheSoundGoesOn) {
  const PcmSound file = *DecodeWav(CommittedSound());
  WriteWav(dir / "lighter.wav", file);
  StderrCapture stderrText;
  for (const auto& length : Toss(4)) {
    EXPECT_GE(length, file.Length());
    EXPECT_LT(length, file.Length() + kStall);
  }
  sound.Rest();
  const PcmSound sweep = TenCoinSweep();
  bool heard = false;
  const auto start = Clock::now();
  sound.PlaySweep(sweep, [&heard] { heard = true; });
  ASSERT_TRUE(loop.RunUntil([&heard] { return heard; }));
  EXPECT_LT(Clock::now() - start, sweep.Length() + kStall);
  Toss(1);
  // The stock server's is deep at first besides, which is told apart (see
  // DeepSinkTest).
  EXPECT_EQ(std::regex_replace(stderrText.Text(), kBehindLine, ""), kDummyOutputLine);
}

INSTANTIATE_TEST_SUITE_P(Servers, DummyOutputTest,
                         ::testing::Values(ServerKind::kStock, ServerKind::kPipeWireDummy),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// The stock server's dummy output has mixed two seconds ahead by the time
// a program starts beside it, and holds them before anything written to it
// is heard. Recorded from that moment, a run of 100 tosses and the sweep
// after it are heard whole and in order: late at first, while the run
// keeps the sound's pace by the clock; once the output has caught up, the
// toss then under way waits for what it still held, and the sounds after
// it are waited for as on any sink, the sweep's end included. The delay is
// told once.
TEST(DeepSinkTest, ARunAndItsSweepAreHeardWholeAndInOrderFromTheFirstMoment) {
  PrivateServer server(ServerKind::kStock);
  ASSERT_TRUE(server.ok()) << "the test's sound server did not start";
  const fs::path dir = MakeTempDir();
  fs::copy_file(CommittedSound(), dir / "lighter.wav");
  const PcmSound file = *DecodeWav(CommittedSound());
  const PcmSound sweep = TenCoinSweep();
  PlainLoop loop;
  TossSound sound = loop.Sound({dir});
  SinkRecorder recorder(server, SinkRecorder::Start::kAtOnce);
  ASSERT_TRUE(recorder.ok());
  StderrCapture stderrText;
  constexpr int kTosses = 100;
  std::vector<Clock::duration> lengths;
  for (int i = 0; i < kTosses; ++i) lengths.push_back(loop.Toss(sound));
  sound.Rest();
  bool heard = false;
  sound.PlaySweep(sweep, [&heard] { heard = true; });
  ASSERT_TRUE(loop.RunUntil([&heard] { return heard; }));
  const std::vector<std::int16_t> recording = recorder.Stop();
  const std::string text = stderrText.Text();
  fs::remove_all(dir);

  ASSERT_TRUE(text.starts_with(kDummyOutputLine)) << text;
  std::smatch behind;
  const std::string rest = text.substr(kDummyOutputLine.size());
  ASSERT_TRUE(std::regex_match(rest, behind, kBehindLine)) << text;
  EXPECT_GT(std::stoi(behind[1]), PulseOutput::kHeardInTime.count()) << text;

  // By the clock while the output was deep, by the sound once it was not,
  // and once the wait for what it still held.
  EXPECT_LT(lengths[0], file.Length() + kStall) << "the first toss waited for the deep output";
  int caughtUp = 0;
  for (const auto& length : lengths) {
    EXPECT_GE(length, file.Length());
    if (length >= file.Length() + PulseOutput::kHeardInTime) {
      ++caughtUp;
      EXPECT_LT(length, file.Length() + milliseconds(2500) + kStall);
    } else {
      EXPECT_LT(length, file.Length() + kStall);
    }
  }
  EXPECT_EQ(caughtUp, 1);

  ASSERT_TRUE(KeptTime(recorder, milliseconds(10)));
  const std::vector<Burst> tosses = SoundsIn(recording, file);
  ASSERT_GE(tosses.size(), static_cast<std::size_t>(kTosses)) << Described(tosses);
  for (int i = 0; i < kTosses; ++i) {
    SCOPED_TRACE(i);
    const Burst& toss = tosses[static_cast<std::size_t>(i)];
    EXPECT_NEAR(static_cast<double>(toss.Sounding()), static_cast<double>(file.Frames()), kTenMs);
    EXPECT_LE(LostAtStart(recording, toss, file).count(), kStartKept.count());
  }
  // Each slot of the sweep after them, as long as its own note or click.
  const std::vector<std::int16_t> after(
      recording.begin() + static_cast<std::ptrdiff_t>(tosses[kTosses - 1].last) + 1,
      recording.end());
  std::vector<Burst> slots = FindBursts(after, kTenMs);
  std::erase_if(slots, [](const Burst& b) { return b.peak < 16; });
  const std::vector<Burst> own = FindBursts(Magnitudes(sweep), kTenMs);
  ASSERT_EQ(slots.size(), own.size()) << Described(slots);
  for (std::size_t i = 0; i < own.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(slots[i].Frames()), static_cast<double>(own[i].Frames()),
                kTenMs)
        << Described(slots);
  }
}

// PipeWire 0.3.65 loses a stream that is drained while its graph changes
// period: the next toss is silent and holds the run for the deadline. Other
// programs that start and stop sound change the period all the time.
TEST(PipeWirePlaybackTest, TossesGoOnWhileTheGraphChangesItsPeriod) {
  PrivateServer server(ServerKind::kPipeWire);
  ASSERT_TRUE(server.ok()) << "the test's sound server did not start";
  const fs::path dir = MakeTempDir();
  const PcmSound file = Tone(60, 0.3);
  WriteWav(dir / "lighter.wav", file);
  PlainLoop loop;
  TossSound sound = loop.Sound({dir});
  loop.Toss(sound);  // connected, as a run is after its first toss

  std::atomic<bool> over = false;
  std::thread changer([&] {
    constexpr int kPeriods[] = {128, 1024, 256, 512};
    for (int i = 0; !over; ++i) {
      server.ForcePeriod(kPeriods[i % 4]);
      std::this_thread::sleep_for(milliseconds(400));
    }
    server.ForcePeriod(0);
  });
  SinkRecorder recorder(server);
  ASSERT_TRUE(recorder.ok());
  constexpr int kTosses = 150;
  StderrCapture stderrText;
  std::vector<Clock::duration> lengths;
  for (int i = 0; i < kTosses; ++i) lengths.push_back(loop.Toss(sound));
  const std::vector<std::int16_t> heard = recorder.Stop();
  over = true;
  changer.join();

  EXPECT_EQ(stderrText.Text(), "") << "no toss may wait for the server's deadline";
  EXPECT_LT(*std::ranges::max_element(lengths), file.Length() + kStall);
  // Each change of period makes the test server's sink skip or repeat a
  // period or two, and its recorder lose some: sounds there come split, run
  // together or cut short. What counts is that every toss's sound is there,
  // in a hole or in what the recording lost, and that no toss's time passed
  // in silence.
  const std::vector<Burst> bursts = SoundsIn(heard, file);
  ASSERT_FALSE(bursts.empty());
  std::size_t sounded = 0;
  for (const Burst& b : bursts) sounded += b.Sounding() + b.holeFrames;
  const SinkRecorder::Milliseconds heardFor(static_cast<double>(sounded) * 1000 / 44100);
  EXPECT_GE(heardFor + recorder.Lost() + file.Length(), kTosses * file.Length())
      << "more than a toss's sound is missing, and the recording lost only "
      << recorder.Lost().count() << " ms; " << Described(bursts);
  std::size_t longestSilence = 0;
  for (std::size_t i = 1; i < bursts.size(); ++i) {
    longestSilence = std::max(longestSilence, bursts[i].first - bursts[i - 1].last);
  }
  EXPECT_LT(longestSilence, 500 * kTenMs / 10) << Described(bursts);
  fs::remove_all(dir);
}

TEST_F(PlaybackTest, MissingFileGivesTheBuiltInTone) {
  ExpectHeard(DefaultTone(), 2, [&] {
    for (const auto& length : Toss(2)) EXPECT_GE(length, DefaultTone().Length());
  });
}

TEST_F(PlaybackTest, BrokenFilesGiveTheBuiltInToneWithinTheirBound) {
  for (const BrokenFile& broken : BrokenFiles()) {
    SCOPED_TRACE(broken.name);
    fs::create_directory(dir / "scratch");
    WriteBytes(dir / "lighter.wav", broken.make(dir / "scratch"));
    ExpectHeard(DefaultTone(), 1, [&] {
      const auto lengths = Toss(1);
      EXPECT_GE(lengths[0], DefaultTone().Length());
      EXPECT_LE(lengths[0], DefaultTone().Length() + milliseconds(1000));
    });
  }
}

TEST_F(PlaybackTest, FileDroppedInBetweenTossesIsHeardFromTheNextToss) {
  // The second is longer than a stream's buffer, so it goes out in pieces.
  const PcmSound first = Tone(120, 0.3), second = Tone(2500, 0.6, 44100, 2);
  WriteWav(dir / "lighter.wav", first);
  ExpectHeard(first, 1, [&] { Toss(1); });
  WriteWav(dir / "lighter.wav", second);
  ExpectHeard(second, 1, [&] { Toss(1); });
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
  auto clients = [this] { return server.OwnClients(); };
  const int before = clients();
  TossSound fresh = loop.Sound({dir});
  EXPECT_EQ(clients(), before);
  loop.Toss(fresh);
  EXPECT_EQ(clients(), before + 1);
  loop.Toss(fresh);
  EXPECT_EQ(clients(), before + 1);
}

}  // namespace
}  // namespace morvesta::testing
