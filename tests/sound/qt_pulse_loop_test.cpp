// libpulse's main loop on Qt's: file descriptors, timers and deferred calls
// as libpulse uses them, freeing included, and the real toss sound played
// through it, as the program plays it, while the window's loop goes on.
#include "platform/sound/pulse/qt_pulse_loop.h"

#include <gtest/gtest.h>
#include <pulse/timeval.h>
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/sound/pulse/pulse_output.h"
#include "platform/sound/qt_sound_loop.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoding.h"
#include "tests/sound/private_server.h"
#include "tests/sound/wav_files.h"

namespace morvesta::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PulseLoopTest : public ::testing::Test {
 protected:
  QtPulseLoop loop;
  pa_mainloop_api* api = loop.api();
};

TEST_F(PulseLoopTest, AFileDescriptorIsWatchedForWhatIsAskedOnly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Seen {
    int reads = 0, writes = 0;
  } seen;
  auto callback = [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t events,
                     void* data) {
    auto& seen = *static_cast<Seen*>(data);
    if (events & PA_IO_EVENT_INPUT) {
      char byte;
      if (read(fd, &byte, 1) == 1) ++seen.reads;
    }
    if (events & PA_IO_EVENT_OUTPUT) ++seen.writes;
  };
  pa_io_event* reading = api->io_new(api, fds[0], PA_IO_EVENT_INPUT, callback, &seen);
  pa_io_event* writing = api->io_new(api, fds[1], PA_IO_EVENT_NULL, callback, &seen);

  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.reads == 1; }));
  EXPECT_EQ(seen.writes, 0) << "the write end was watched without being asked";
  api->io_enable(writing, PA_IO_EVENT_OUTPUT);
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.writes > 0; }));
  api->io_enable(writing, PA_IO_EVENT_NULL);

  // Switched off, a readable end is left alone: a timer set after the
  // byte comes round while the byte waits.
  api->io_enable(reading, PA_IO_EVENT_NULL);
  ASSERT_EQ(write(fds[1], "y", 1), 1);
  bool later = false;
  QTimer::singleShot(20, [&] { later = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return later; }));
  EXPECT_EQ(seen.reads, 1);
  api->io_enable(reading, PA_IO_EVENT_INPUT);
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.reads == 2; }));

  api->io_free(reading);
  api->io_free(writing);
  close(fds[0]);
  close(fds[1]);
}

// libpulse frees an event from inside its own callback, as when a
// connection fails while it is being read; its destroy callback runs.
TEST_F(PulseLoopTest, EachKindOfEventMayBeFreedFromItsOwnCallback) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int destroyed = 0;
  pa_io_event* io = api->io_new(
      api, fds[0], PA_IO_EVENT_INPUT,
      [](pa_mainloop_api* a, pa_io_event* e, int, pa_io_event_flags_t, void*) { a->io_free(e); },
      &destroyed);
  api->io_set_destroy(io, [](pa_mainloop_api*, pa_io_event*, void* d) { ++*static_cast<int*>(d); });
  timeval now{};
  pa_gettimeofday(&now);
  pa_time_event* time = api->time_new(
      api, &now,
      [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void*) { a->time_free(e); },
      &destroyed);
  api->time_set_destroy(time,
                        [](pa_mainloop_api*, pa_time_event*, void* d) { ++*static_cast<int*>(d); });
  pa_defer_event* defer = api->defer_new(
      api, [](pa_mainloop_api* a, pa_defer_event* e, void*) { a->defer_free(e); }, &destroyed);
  api->defer_set_destroy(
      defer, [](pa_mainloop_api*, pa_defer_event*, void* d) { ++*static_cast<int*>(d); });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return destroyed == 3; }));
  close(fds[0]);
  close(fds[1]);
}

// Times come on the wall clock or, marked so in their microseconds as
// libpulse marks its own, on the monotonic clock; none fires early.
TEST_F(PulseLoopTest, ATimeEventFiresAtItsTimeOnEitherClock) {
  constexpr auto kAhead = milliseconds(40);
  for (const bool monotonic : {false, true}) {
    SCOPED_TRACE(monotonic);
    timeval at{};
    const Clock::time_point due = Clock::now() + kAhead;
    if (monotonic) {
      const auto since =
          std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch());
      at.tv_sec = static_cast<time_t>(since.count() / 1'000'000);
      at.tv_usec = static_cast<suseconds_t>(since.count() % 1'000'000) | (suseconds_t{1} << 30);
    } else {
      pa_gettimeofday(&at);
      pa_timeval_add(&at, std::chrono::microseconds(kAhead).count());
    }
    Clock::time_point fired{};
    pa_time_event* e = api->time_new(
        api, &at,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* when) {
          *static_cast<Clock::time_point*>(when) = Clock::now();
        },
        &fired);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired != Clock::time_point{}; }));
    EXPECT_GE(fired, due - milliseconds(1)) << "fired before its time";

    // Set again and taken back before its time: it does not fire.
    fired = {};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, 10'000);
    api->time_restart(e, &at);
    api->time_restart(e, nullptr);
    bool later = false;
    QTimer::singleShot(40, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }));
    EXPECT_EQ(fired, Clock::time_point{});
    api->time_free(e);
  }
}

TEST_F(PulseLoopTest, ADeferredCallRunsEveryRoundWhileEnabled) {
  int calls = 0;
  pa_defer_event* e = api->defer_new(
      api, [](pa_mainloop_api*, pa_defer_event*, void* n) { ++*static_cast<int*>(n); }, &calls);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= 3; })) << "enabled from the start";
  api->defer_enable(e, 0);
  const int stopped = calls;
  bool later = false;
  QTimer::singleShot(20, [&] { later = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return later; }));
  EXPECT_EQ(calls, stopped);
  api->defer_enable(e, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls > stopped; }));
  api->defer_free(e);
}

// The real sound on a server of the test's own: each toss ends after its
// sound, and the window's own timers keep coming all the while.
TEST_F(PulseLoopTest, TheTossSoundPlaysOnItWhileTheWindowGoesOn) {
  PrivateServer server;
  ASSERT_TRUE(server.ok()) << "the test's sound server did not start";
  const std::filesystem::path dir = MakeTempDir();
  std::filesystem::copy_file(CommittedSound(), dir / "lighter.wav");
  const auto length = DecodeWav(CommittedSound())->Length();
  {
    QtSoundLoop port;
    TossSound sound(port, std::make_unique<PulseOutput>(api), {dir});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    for (int toss = 0; toss < 3; ++toss) {
      SCOPED_TRACE(toss);
      bool heard = false;
      const int ticksBefore = ticks;
      const auto start = Clock::now();
      sound.Play([&] { heard = true; });
      EXPECT_FALSE(heard);
      ASSERT_TRUE(QTest::qWaitFor([&] { return heard; }, 5000));
      EXPECT_GE(Clock::now() - start, length);
      EXPECT_GT(ticks, ticksBefore) << "the window's loop stood still";
    }
    sound.Rest();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace morvesta::testing
