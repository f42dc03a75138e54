/*
 * Composes each bar's spoken reading from its row's two labels, adding the theory's share while
 * one is set, and stores it on the bar. Outside a run, a change to the focused bar is told at
 * once; during one it is marked pending, and TellInTime either says it or sets a timer to try
 * again.
 */
#include "window/accessibility/tally_readings.h"

#include <QApplication>
#include <algorithm>

#include "window/accessibility/spoken_words.h"

namespace morvesta {

// Bar(0) goes through widgets_, so widgets_ must stay declared before announcer_.
TallyReadings::TallyReadings(const FormWidgets& widgets, std::chrono::milliseconds every,
                             std::chrono::milliseconds afterMessage)
    : widgets_(widgets), every_(every), afterMessage_(afterMessage), announcer_(*Bar(0)->window()) {
  for (int row = 0; row < kTallyRows; ++row) Read(row);
  due_.setSingleShot(true);
  QObject::connect(&due_, &QTimer::timeout, [this] { TellInTime(); });
  // A bar the focus comes to is read whole by the screen reader itself;
  // what the last one became is no longer news.
  focus_ = QObject::connect(qApp, &QApplication::focusChanged, [this] {
    pending_ = false;
    due_.stop();
  });
}

TallyReadings::~TallyReadings() {
  // The connection has no receiver object to end it, so without this a later focus change would
  // call into a destroyed object.
  QObject::disconnect(focus_);
}

void TallyReadings::CaptionChanged(ControlRef label, bool running) {
  if (label.name != ControlName::CountText && label.name != ControlName::ProbBox) return;
  Read(label.index);
  if (FocusedBar() != Bar(label.index)) return;
  if (!running) {
    Bar(label.index)->TellReadingChanged();
    return;
  }
  pending_ = true;
  // A running timer will tell the reading as it is when it fires, so changes in between merge into
  // one.
  if (!due_.isActive()) TellInTime();
}

void TallyReadings::RunEnded() {
  pending_ = false;
  due_.stop();
}

void TallyReadings::SetTheory(const std::optional<BinomialTheory>& theory) {
  theory_ = theory;
  // Renews the stored readings without telling the focused bar.
  for (int row = 0; row < kTallyRows; ++row) Read(row);
}

PictureBox* TallyReadings::Bar(int row) const {
  return widgets_.At<PictureBox>({ControlName::CounterBar, static_cast<std::int16_t>(row)});
}

PictureBox* TallyReadings::FocusedBar() const {
  for (int row = 0; row < kTallyRows; ++row) {
    if (QApplication::focusWidget() == Bar(row)) return Bar(row);
  }
  return nullptr;
}

void TallyReadings::Read(int row) {
  const auto index = static_cast<std::int16_t>(row);
  const QString count = widgets_.At<QLabel>({ControlName::CountText, index})->text().trimmed();
  const QString share = widgets_.At<QLabel>({ControlName::ProbBox, index})->text().trimmed();
  QString reading = BarReading(row, count, share);
  if (theory_) reading += u' ' + BarTheory(theory_->share[row]);
  Bar(row)->SetReading(reading, count.toInt());
}

void TallyReadings::TellInTime() {
  PictureBox* bar = FocusedBar();
  if (!pending_ || !bar) return;
  const auto now = std::chrono::steady_clock::now();
  const auto messages = MessageBar::Of(*bar->window()).lastMessage();
  // The later limit wins: with both waits 5 s, a reading told at 10 s and a message at 12 s give
  // 17 s.
  const auto due = std::max(lastTold_ + every_, messages + afterMessage_);
  if (now < due) {
    // Rounded up, so that the timer is not set short of the due time: 2.4 ms left waits 3 ms.
    due_.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
    return;
  }
  pending_ = false;
  lastTold_ = now;
  // The braille line is brought up to date first, so that the line that
  // comes back after the aside's flash is the new one too.
  bar->TellReadingChanged();
  announcer_.SayAside(bar->reading());
}

}  // namespace morvesta
