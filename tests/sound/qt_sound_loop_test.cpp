// The sound's timers on Qt's event loop: on time and never early, the last
// time set the one that counts, taken back by Cancel, and a timer that is
// set again at once from its own call (as a long decode does, chunk by
// chunk) leaves room for the window's own timers.
#include "platform/sound/qt_sound_loop.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace morvesta::testing {
namespace {

using std::chrono::milliseconds;

// Goes round Qt's loop for `span`.
void RunFor(milliseconds span) {
  bool over = false;
  QTimer::singleShot(span, [&] { over = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return over; }, 5000));
}

TEST(QtSoundLoopTest, ATimerFiresOnceAtTheLastTimeSetAndNotAfterCancel) {
  QtSoundLoop loop;
  struct Case {
    const char* name;
    milliseconds first;                  // set first
    std::optional<milliseconds> second;  // set again at once; nothing: cancelled
    bool fires;
  };
  const Case cases[] = {
      {"once", milliseconds(30), milliseconds(30), true},
      {"moved earlier", milliseconds(400), milliseconds(30), true},
      {"moved later", milliseconds(5), milliseconds(60), true},
      {"cancelled", milliseconds(30), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SoundClock::time_point> fired;
    const std::unique_ptr<SoundLoop::Timer> timer =
        loop.NewTimer([&] { fired.push_back(SoundClock::now()); });
    const auto start = SoundClock::now();
    timer->At(start + c.first);
    if (c.second) {
      timer->At(start + *c.second);
    } else {
      timer->Cancel();
    }
    RunFor(std::max(c.first, c.second.value_or(c.first)) + milliseconds(100));
    ASSERT_EQ(fired.size(), c.fires ? 1U : 0U);
    if (c.fires) {
      EXPECT_GE(fired[0], start + *c.second) << "fired before its time";
    }
  }
}

// One that was cancelled may be set again; one that fired may too.
TEST(QtSoundLoopTest, ATimerMayBeSetAgainAfterItFiredOrWasCancelled) {
  QtSoundLoop loop;
  int fired = 0;
  const std::unique_ptr<SoundLoop::Timer> timer = loop.NewTimer([&] { ++fired; });
  timer->At(SoundClock::now() + milliseconds(5));
  timer->Cancel();
  timer->At(SoundClock::now() + milliseconds(5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
  timer->At(SoundClock::now());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 2; }, 5000));
}

TEST(QtSoundLoopTest, ATimerSetAtOnceFromItsOwnCallLetsOtherTimersGoBetween) {
  // The loop as the program runs it, flat out: QTest's waits sleep between
  // rounds.
  QEventLoop events;
  QtSoundLoop loop;
  constexpr int kChunks = 500;
  int chunks = 0, ticks = 0, ticksAtEnd = -1;
  std::unique_ptr<SoundLoop::Timer> timer;
  timer = loop.NewTimer([&] {
    if (++chunks < kChunks) {
      timer->At(SoundClock::now());
    } else {
      ticksAtEnd = ticks;
      events.quit();
    }
  });
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(0);
  QTimer::singleShot(5000, &events, &QEventLoop::quit);
  timer->At(SoundClock::now());
  events.exec();
  ASSERT_EQ(chunks, kChunks);
  EXPECT_GT(ticksAtEnd, kChunks / 10) << "the loop's other timers waited for the chain";
}

}  // namespace
}  // namespace morvesta::testing
