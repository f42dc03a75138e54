/*
 * Between Begin and End or Stop, a repeating timer asks for the trial count and announces it; End
 * also announces the outcome.
 */
#include "window/accessibility/run_narrator.h"

#include "window/accessibility/spoken_words.h"

namespace morvesta {

RunNarrator::RunNarrator(QWidget& window, Progress progress, std::chrono::milliseconds every,
                         std::chrono::milliseconds keep)
    : progress_(std::move(progress)), announcer_(window, keep) {
  ticks_.setInterval(every);
  connect(&ticks_, &QTimer::timeout, this, [this] { announcer_.Say(RunProgress(progress_())); });
}

void RunNarrator::Begin() {
  ticks_.start();
}

void RunNarrator::End(int trialsDone, std::span<const std::int16_t> tally) {
  // Stopped first, so that no progress message follows the outcome.
  ticks_.stop();
  announcer_.Say(RunOutcome(trialsDone, tally));
}

void RunNarrator::Stop() {
  ticks_.stop();
}

}  // namespace morvesta
