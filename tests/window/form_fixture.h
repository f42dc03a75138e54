// A shown Form1 with a toss sound that only counts, a sweep that lasts
// until the test says it has been heard, and helpers that read
// the window back as the user sees it: pixels of a grab, in logical units.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <ostream>

#include "platform/sound/sound_player.h"
#include "platform/sound/sweep_player.h"
#include "window/form1.h"

// Texts in failure messages as text, not as their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace morvesta::testing {

// Counts the tosses and the rests after them; `during` runs as each toss
// starts its sound, which then ends after `lasts`: on the event loop's next
// round, unless a test wants a run that takes its time.
class CountingSound final : public SoundPlayer {
 public:
  void Play(std::function<void()> heard) override {
    ++plays;
    if (during) during();
    QTimer::singleShot(lasts, std::move(heard));
  }
  void Rest() override { ++rests; }
  int plays = 0;
  int rests = 0;
  std::function<void()> during;
  std::chrono::milliseconds lasts{0};
};

// Holds each sweep it is handed, unplayed, until the test calls Heard.
class HeldSweep final : public SweepPlayer {
 public:
  void PlaySweep(PcmSound sweep, std::function<void()> heard) override {
    ++plays;
    last = std::move(sweep);
    heard_ = std::move(heard);
  }
  void StopSweep() override {
    if (heard_) ++stops;
    heard_ = nullptr;
  }
  bool playing() const { return static_cast<bool>(heard_); }
  void Heard() { std::exchange(heard_, nullptr)(); }
  int plays = 0;
  int stops = 0;
  PcmSound last;

 private:
  std::function<void()> heard_;
};

// What a widget looks like on screen, and its pixel at a logical point.
class Look {
 public:
  explicit Look(QWidget* widget) : image_(widget->grab().toImage()) {}
  qreal ratio() const { return image_.devicePixelRatio(); }
  QColor At(QPoint logical) const {
    return image_.pixelColor((QPointF(logical) * ratio()).toPoint());
  }
  const QImage& image() const { return image_; }
  // How many pixels of the device row through logical y are `colour`.
  int CountInRow(int y, QColor colour) const {
    const int row = static_cast<int>(y * ratio());
    int count = 0;
    for (int x = 0; x < image_.width(); ++x) count += image_.pixelColor(x, row) == colour;
    return count;
  }
  // Pixels anywhere that `match` accepts.
  int Count(const std::function<bool(QColor)>& match) const {
    int count = 0;
    for (int y = 0; y < image_.height(); ++y) {
      for (int x = 0; x < image_.width(); ++x) count += match(image_.pixelColor(x, y));
    }
    return count;
  }

 private:
  QImage image_;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // Types `text` into a box as a user would after selecting all of it.
  static void Type(QLineEdit* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  }
  void Start() { QTest::mouseClick(At<QPushButton>(ControlName::StartButton), Qt::LeftButton); }
  // The run goes on from the event loop after the click; this waits for
  // its end, however far it has come.
  void WaitForTheEnd() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form.running(); }, 30000))
        << "the run did not end";
  }
  void StartAndWait() {
    Start();
    WaitForTheEnd();
  }

  // The widget of element `index` of an array, or of a control on its own,
  // as the class its kind is built as.
  template <typename T = QWidget>
  T* At(ControlName name, int index = -1) const {
    return form.widgets().At<T>({name, static_cast<std::int16_t>(index)});
  }

  CountingSound sound;
  HeldSweep sweep;
  Form1 form{sound, sweep};
};

}  // namespace morvesta::testing
