/*
 * Speaks a run's progress on a repeating timer and its result at the end, through the announcer.
 * Begin starts the timer; End and Stop both halt it, but only End says anything.
 */
#include "window/accessibility/run_narrator.h"

#include <QStringList>
#include <algorithm>

namespace morvesta {

RunNarrator::RunNarrator(QWidget& window, Progress progress, std::chrono::milliseconds every,
                         std::chrono::milliseconds keep)
    : progress_(std::move(progress)), announcer_(window, keep) {
  ticks_.setInterval(every);
  connect(&ticks_, &QTimer::timeout, this,
          [this] { announcer_.Say(QStringLiteral("%1回目").arg(progress_())); });
}

void RunNarrator::Begin() {
  ticks_.start();
}

void RunNarrator::End(int trialsDone, std::span<const std::int16_t> tally) {
  ticks_.stop();
  announcer_.Say(RunOutcome(trialsDone, tally));
}

void RunNarrator::Stop() {
  ticks_.stop();
}

QString TallyPeak(std::span<const std::int16_t> tally) {
  // The result is dereferenced, so the tally needs at least one slot.
  const std::int16_t most = *std::max_element(tally.begin(), tally.end());
  QStringList rows;
  for (std::size_t k = 0; k < tally.size(); ++k) {
    // Ties are all kept: for a tally of 1, 3, 3, 1 the rows 1枚 and 2枚 are joined by と, and それぞれ
    // precedes the 3.
    if (tally[k] == most) rows << QStringLiteral("%1枚").arg(k);
  }
  const QString each = rows.size() > 1 ? QStringLiteral("それぞれ") : QString();
  return QStringLiteral("いちばん多いのは表が%1で、%2%3回です。")
      .arg(rows.join(QStringLiteral("と")), each)
      .arg(most);
}

QString RunOutcome(int trialsDone, std::span<const std::int16_t> tally) {
  // Leaves before TallyPeak, which would name every row of an all-zero tally as the most frequent.
  if (trialsDone <= 0) return QStringLiteral("試行はありません。");
  return QStringLiteral("%1回の試行が終わりました。").arg(trialsDone) + TallyPeak(tally);
}

}  // namespace morvesta
