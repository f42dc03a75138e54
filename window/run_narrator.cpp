/*
 * Periodic ticks and the run's end both go through Tell, which puts the words in the focused
 * control's description and hands them to the announcer. told_ and own_ keep that one control and
 * its saved text until Restore.
 */
#include "window/run_narrator.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace morvesta {

RunNarrator::RunNarrator(QWidget& window, Progress progress, std::chrono::milliseconds every)
    : progress_(std::move(progress)), announcer_(&window) {
  ticks_.setInterval(every);
  connect(&ticks_, &QTimer::timeout, this,
          [this] { Tell(QStringLiteral("%1回目").arg(progress_())); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
    if (old && old == told_) Restore();
  });
}

void RunNarrator::Begin() {
  Restore();
  ticks_.start();
}

void RunNarrator::End(int trialsDone, std::span<const std::int16_t> tally) {
  ticks_.stop();
  Tell(RunOutcome(trialsDone, tally));
}

void RunNarrator::Stop() {
  ticks_.stop();
  Restore();
}

void RunNarrator::Tell(const QString& words) {
  QWidget* focus = QApplication::focusWidget();
  // Comes before the null check, so the control told last gets its description back even when
  // nothing has the focus now.
  if (focus != told_) Restore();
  // With the window inactive there is no one at it to tell.
  if (!focus) return;
  // Saved only at the first telling; after that the description already holds the narrator's
  // words.
  if (!told_) {
    told_ = focus;
    own_ = focus->accessibleDescription();
  }
  focus->setAccessibleDescription(words);
  announcer_.Say(words);
}

void RunNarrator::Restore() {
  if (told_) told_->setAccessibleDescription(own_);
  told_ = nullptr;
}

QString RunOutcome(int trialsDone, std::span<const std::int16_t> tally) {
  if (trialsDone <= 0) return QStringLiteral("試行はありません。");
  // Needs at least one slot. Ties keep every top row: {1, 4, 4} after 9 trials gives 1枚と2枚, with
  // それぞれ before 4回.
  const std::int16_t most = *std::max_element(tally.begin(), tally.end());
  QStringList rows;
  for (std::size_t k = 0; k < tally.size(); ++k) {
    if (tally[k] == most) rows << QStringLiteral("%1枚").arg(k);
  }
  const QString each = rows.size() > 1 ? QStringLiteral("それぞれ") : QString();
  return QStringLiteral("%1回の試行が終わりました。いちばん多いのは表が%2で、%3%4回です。")
      .arg(trialsDone)
      .arg(rows.join(QStringLiteral("と")), each)
      .arg(most);
}

}  // namespace morvesta
