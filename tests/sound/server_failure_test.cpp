// The toss when the sound server is missing, freezes or dies: its end
// still comes after the sound's length, never much past it, it says at
// most one true line for each kind of problem, and a run of trials
// completes. Each test that needs a
// server starts its own, so that it can be frozen or killed.
#include <gtest/gtest.h>
#include <pulse/mainloop-api.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "engine/experiment.h"
#include "platform/sound/pulse/pulse_output.h"
#include "platform/sound/tally_sweep.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoding.h"
#include "platform/uniform_random.h"
#include "tests/sound/plain_loop.h"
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

// Time for the loop to wake and tell the end once a deadline has come.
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

  Clock::duration TimedToss() { return loop.Toss(sound); }

  fs::path dir = MakeTempDir();
  PlainLoop loop;
  TossSound sound = loop.Sound({dir});
  Clock::duration length{};
};

// Where no server answers, the line says where it was looked for and why
// it could not be had, once however many tosses meet it.
TEST_F(ServerFailureTest, NoServerWaitsTheSoundsLengthInSilenceSayingWhereItLooked) {
  const std::string socket = (dir / "nobody-listens").string();
  const std::string file = (dir / "lighter.wav").string();
  const struct {
    const char* name;
    std::optional<std::string> server;
    std::string line;
  } cases[] = {
      {"a socket nobody listens on", "unix:" + socket,
       "morvesta: no sound server answers at unix:" + socket +
           ": Connection refused; tosses go on in silence\n"},
      {"a port nobody listens on", "tcp:127.0.0.1:9",
       "morvesta: no sound server answers at tcp:127.0.0.1:9: Connection refused; tosses go on "
       "in silence\n"},
      // A typing mistake that names another file: what is there, not
      // the library's "Connection refused".
      {"a regular file", "unix:" + file,
       "morvesta: no sound server answers at unix:" + file + ": " + file +
           " is not a socket but a regular file; tosses go on in silence\n"},
      {"a folder, named by its path alone", dir.string(),
       "morvesta: no sound server answers at " + dir.string() + ": " + dir.string() +
           " is not a socket but a folder; tosses go on in silence\n"},
      {"none given, and none at the default", std::nullopt,
       "morvesta: no sound server answers at the default addresses, the last "
       "/var/run/pulse/native: Connection refused; tosses go on in silence\n"},
  };
  // Nothing of the machine's own: libpulse's default lies in the runtime
  // folder, and it would ask the X display and the system-wide server too.
  ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "runtime").string());
  ScopedEnv home("HOME", dir.string());
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv config("PULSE_CLIENTCONFIG", (dir / "client.conf").string());
  WriteBytes(dir / "client.conf", "autospawn = no\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv server("PULSE_SERVER", c.server);
    TossSound fresh = loop.Sound({dir});
    StderrCapture stderrText;
    for (int i = 0; i < 3; ++i) {
      const auto took = loop.Toss(fresh);
      EXPECT_GE(took, length);
      EXPECT_LE(took, length + kWakeSlack);
    }
    EXPECT_EQ(stderrText.Text(), c.line);
  }
}

// The tally's sweep where no server answers: its length in silence, and no
// more said than a toss says, once for the address, whichever comes first.
TEST_F(ServerFailureTest, ASweepWithoutAServerPassesInSilenceAndSaysWhatATossWould) {
  ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "nobody-listens").string());
  const std::int16_t tally[] = {2, 5, 2};
  const PcmSound sweep = SweepSound(SweepSlots(tally, 2));
  const auto Sweep = [&](TossSound& sound) {
    bool heard = false;
    const auto start = Clock::now();
    sound.PlaySweep(sweep, [&heard] { heard = true; });
    EXPECT_TRUE(loop.RunUntil([&heard] { return heard; }));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, sweep.Length());
    EXPECT_LE(took, sweep.Length() + kWakeSlack);
  };
  for (const bool tossFirst : {true, false}) {
    SCOPED_TRACE(tossFirst ? "after a toss" : "before any toss");
    TossSound fresh = loop.Sound({dir});
    StderrCapture stderrText;
    if (tossFirst) loop.Toss(fresh);
    Sweep(fresh);
    loop.Toss(fresh);
    EXPECT_EQ(Lines(stderrText.Text()), 1) << stderrText.Text();
    EXPECT_NE(stderrText.Text().find("no sound server answers at unix:"), std::string::npos);
  }
  // Silenced in its silence, it never ends.
  bool heard = false;
  sound.PlaySweep(sweep, [&heard] { heard = true; });
  loop.RunFor(milliseconds(100));
  sound.StopSweep();
  loop.RunFor(sweep.Length());
  EXPECT_FALSE(heard);
}

// A long decode goes a chunk to each round of the loop, so that the window
// gets its events between chunks: 終了 must act within 0.2 s.
TEST_F(ServerFailureTest, ALargeFileIsDecodedOverManyRoundsOfTheLoop) {
  // 60 MiB of samples, under the cap, that last only 2.56 s: 32 channels at
  // 384 kHz, some 120 chunks.
  WriteSparseWav(dir / "lighter.wav", 384000, 32, 60 * 1024 * 1024);
  ScopedEnv noServer("PULSE_SERVER", "unix:" + (dir / "nobody-listens").string());
  StderrCapture stderrText;
  bool heard = false;
  const auto start = Clock::now();
  sound.Play([&heard] { heard = true; });
  // The decode is over once the sound is sent to a server, which says
  // here that there is none.
  int rounds = 0;
  while (stderrText.Text().empty()) {
    ASSERT_GE(pa_mainloop_iterate(loop.raw(), 1, nullptr), 0);
    ++rounds;
  }
  EXPECT_GE(rounds, 100) << "the file was decoded in a few long rounds";
  ASSERT_TRUE(loop.RunUntil([&heard] { return heard; }));
  EXPECT_GE(Clock::now() - start, milliseconds(2560)) << "the file itself is played";
}

TEST_F(ServerFailureTest, WithoutAServerItAsksAboutOnceASecondNotAtEveryToss) {
  // A socket that takes each connection and drops it at once, as a server
  // that has just died would: every try to reach it is counted.
  const fs::path socketPath = dir / "dropping";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 16), 0);
  int tries = 0;
  auto dropAll = [&] {
    for (int client; (client = accept(listener, nullptr, nullptr)) >= 0;) {
      ++tries;
      close(client);
    }
  };
  // Served by the toss's own loop, as soon as a try comes in.
  pa_mainloop_api* api = loop.api();
  pa_io_event* accepting = api->io_new(
      api, listener, PA_IO_EVENT_INPUT,
      [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* drop) {
        (*static_cast<decltype(dropAll)*>(drop))();
      },
      &dropAll);

  ScopedEnv dropping("PULSE_SERVER", "unix:" + socketPath.string());
  const auto start = Clock::now();
  int tosses = 0;
  while (Clock::now() - start < milliseconds(2500)) {
    EXPECT_GE(TimedToss(), length);
    ++tosses;
  }
  api->io_free(accepting);
  dropAll();
  close(listener);
  EXPECT_GE(tosses, 8);
  EXPECT_GE(tries, 2);
  EXPECT_LE(tries, 3) << "in 2.5 s of tosses";
}

TEST_F(ServerFailureTest, FrozenServerHoldsNoTossPastItsBoundAndIsTriedAgain) {
  PrivateServer server;
  ASSERT_TRUE(server.ok());
  TimedToss();  // connected and playing
  StderrCapture stderrText;

  // Frozen in the middle of a sound, then at the start of the next two.
  loop.After(length / 2, [&] { server.Freeze(); });
  const auto took = TimedToss();
  EXPECT_LE(took, length + milliseconds(1000) + kWakeSlack);
  for (int i = 0; i < 2; ++i) {
    const auto took = TimedToss();
    EXPECT_GE(took, length);
    EXPECT_LE(took, length + milliseconds(1000) + kWakeSlack);
  }

  // Tosses go on in silence while the server is left alone for a while,
  // and are heard again within about a second after it has come back.
  server.Thaw();
  const auto thawed = Clock::now();
  while (Clock::now() - thawed < PulseOutput::kRetryAfter + milliseconds(100)) TimedToss();
  SinkRecorder recorder(server);
  ASSERT_TRUE(recorder.ok());
  TimedToss();
  const std::vector<std::int16_t> recorded = recorder.Stop();
  // A toss missing from a recording that lost as much is the recorder's
  // fault (see ExpectHeard in playback_test.cpp), and the toss's if it did
  // not.
  const std::size_t heard = FindBursts(recorded, 441).size();
  if (heard != 1u) {
    const ::testing::AssertionResult whole = KeptTime(recorder, length);
    EXPECT_TRUE(whole);
    if (whole) {
      EXPECT_EQ(heard, 1u) << "the server that came back is heard again";
    }
  }
  EXPECT_EQ(stderrText.Text(),
            "morvesta: the sound server does not play the toss sound in time; those tosses are "
            "silent\n"
            "morvesta: no sound server answers at unix:" +
                (fs::path(server.address().substr(5))).string() +
                ": it did not answer in time; tosses go on in silence\n");
}

// A sound stopped while the server is still making its stream, as
// Escape right after Space on a bar stops a sweep, leaves no stream behind
// on the server: it is ended once the server has made it. The server is
// held still about 100 ms around the start and the stop, or the stops come
// 2 to 17 ms after the starts, as fast keys make them, which on PipeWire
// is always before its stream is made.
class StoppedStreamTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << "the test's sound server did not start";
    fs::copy_file(CommittedSound(), dir / "lighter.wav");
  }
  ~StoppedStreamTest() override { fs::remove_all(dir); }

  // Once the server has had time to tell, none of this process's streams
  // is left on it.
  void ExpectNoStreamLeft() {
    const auto since = Clock::now();
    while (server.OwnStreams() > 0 && Clock::now() - since < milliseconds(3000)) {
      loop.RunFor(milliseconds(50));
    }
    EXPECT_EQ(server.OwnStreams(), 0) << "streams left: " << server.OwnStreamIndexes();
  }

  PrivateServer server{GetParam()};
  fs::path dir = MakeTempDir();
  PlainLoop loop;
};

PcmSound ThreeCoinSweep() {
  const std::int16_t tally[] = {1, 3, 3, 1};
  return SweepSound(SweepSlots(tally, 3));
}

TEST_P(StoppedStreamTest, ASweepStoppedWhileTheServerIsStillMakingItsStreamLeavesNone) {
  TossSound sound = loop.Sound({dir});
  loop.Toss(sound);  // connected, as after a run
  sound.Rest();
  for (const int stopAfter : {0, 10, 90}) {
    SCOPED_TRACE(stopAfter);
    server.Freeze();
    bool heard = false;
    sound.PlaySweep(ThreeCoinSweep(), [&heard] { heard = true; });
    loop.RunFor(milliseconds(stopAfter));
    sound.StopSweep();
    loop.RunFor(milliseconds(100 - stopAfter));
    server.Thaw();
    ExpectNoStreamLeft();
    EXPECT_FALSE(heard);
  }
}

TEST_P(StoppedStreamTest, ATossStoppedWhileTheServerIsStillMakingItsStreamLeavesNone) {
  const PcmSound file = *DecodeWav(CommittedSound());
  PulseOutput output(loop.api());
  const auto play = [&](std::function<void(SoundOutput::Result)> done) {
    const auto now = Clock::now();
    output.Play(file, now + milliseconds(1000), now + file.Length() + milliseconds(1000),
                std::move(done));
  };
  bool over = false;
  play([&over](SoundOutput::Result) { over = true; });  // connected
  ASSERT_TRUE(loop.RunUntil([&over] { return over; }));
  output.Rest();
  for (const int stopAfter : {0, 10, 90}) {
    SCOPED_TRACE(stopAfter);
    server.Freeze();
    bool done = false;
    play([&done](SoundOutput::Result) { done = true; });
    loop.RunFor(milliseconds(stopAfter));
    output.Stop();
    loop.RunFor(milliseconds(100 - stopAfter));
    server.Thaw();
    ExpectNoStreamLeft();
    EXPECT_FALSE(done);
  }
}

TEST_P(StoppedStreamTest, SweepsStoppedAsFastAsKeysComeLeaveNone) {
  TossSound sound = loop.Sound({dir});
  loop.Toss(sound);
  sound.Rest();
  for (int i = 0; i < 20; ++i) {
    sound.PlaySweep(ThreeCoinSweep(), [] { ADD_FAILURE() << "a stopped sweep ended"; });
    loop.RunFor(milliseconds(2 + (i * 7) % 16));
    sound.StopSweep();
  }
  ExpectNoStreamLeft();
  // And the tosses after them are played as before.
  StderrCapture stderrText;
  const auto took = loop.Toss(sound);
  EXPECT_LT(took, DecodeWav(CommittedSound())->Length() + milliseconds(1000));
  EXPECT_EQ(stderrText.Text().find("in time"), std::string::npos) << stderrText.Text();
}

INSTANTIATE_TEST_SUITE_P(Servers, StoppedStreamTest,
                         ::testing::Values(ServerKind::kStock, ServerKind::kPipeWire),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Just enough of a window to run an experiment, whose toss sound is the
// real one, timed toss by toss.
class SoundOnlyWindow final : public NullWindow {
 public:
  explicit SoundOnlyWindow(SoundPlayer& sound) : NullWindow("20", "10"), sound_(sound) {}

  int tosses = 0;
  std::function<void(int toss)> onToss;  // as each toss starts its sound
  std::vector<Clock::duration> lengths;

  void PlayTossSound(std::function<void()> heard) override {
    ++tosses;
    if (onToss) onToss(tosses);
    const auto start = Clock::now();
    sound_.Play([this, start, heard = std::move(heard)] {
      lengths.push_back(Clock::now() - start);
      heard();
    });
  }

 private:
  SoundPlayer& sound_;
};

TEST_F(ServerFailureTest, ServerKilledDuringARunOfTwentyTrialsLeavesTheRunComplete) {
  PrivateServer server;
  ASSERT_TRUE(server.ok());
  // The server dies in the middle of the fifth toss's sound.
  bool killed = false;
  SoundOnlyWindow window(sound);
  window.onToss = [&](int toss) {
    if (toss != 5) return;
    loop.After(length / 2, [&] {
      server.Kill();
      killed = true;
    });
  };
  UniformRandom random;
  Experiment experiment(window, random);

  StderrCapture stderrText;
  const auto start = Clock::now();
  bool over = false;
  experiment.Run([&](std::exception_ptr stopped) {
    EXPECT_FALSE(stopped);
    over = true;
  });
  ASSERT_TRUE(loop.RunUntil([&] { return over; }));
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
