/*
 * Holds each timer to an absolute SoundClock time: At stores it, Arm starts the wait, and a
 * timeout that comes early arms again instead of calling back.
 */
#include "platform/sound/qt_sound_loop.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

namespace morvesta {
namespace {

class QtTimer final : public SoundLoop::Timer {
 public:
  explicit QtTimer(std::function<void()> fired) : fired_(std::move(fired)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (SoundClock::now() < when_) {
        Arm();
        return;
      }
      fired_();
    });
  }

  void At(SoundClock::time_point when) override {
    when_ = when;
    Arm();
  }
  void Cancel() override { timer_.stop(); }

 private:
  // Qt's timers count whole milliseconds: wait the rest rounded up, and
  // again if that still came early.
  void Arm() {
    // With 2.3 ms left this waits 3 ms. A time already past gives a negative count, which becomes
    // 0, so the callback still comes from the event loop and not from inside At.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when_ - SoundClock::now());
    timer_.start(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }

  std::function<void()> fired_;
  QTimer timer_;
  SoundClock::time_point when_{};
};

}  // namespace

std::unique_ptr<SoundLoop::Timer> QtSoundLoop::NewTimer(std::function<void()> fired) {
  return std::make_unique<QtTimer>(std::move(fired));
}

}  // namespace morvesta
