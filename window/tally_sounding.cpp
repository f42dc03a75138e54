#include "window/tally_sounding.h"

#include <algorithm>
#include <utility>

#include "window/accessibility/spoken_words.h"
#include "window/picture_box.h"

namespace morvesta {

TallySounding::TallySounding(QWidget& window, Bars bars, SweepPlayer& player,
                             std::function<void()> heard, std::chrono::milliseconds keep)
    : bars_(bars), player_(player), announcer_(window, keep), heard_(std::move(heard)) {
  slots_.setSingleShot(true);
  // A coarse timer may fire 5 % late, an eighth of a slot on a long wait.
  slots_.setTimerType(Qt::PreciseTimer);
  connect(&slots_, &QTimer::timeout, this, [this] { NextSlot(); });
}

TallySounding::~TallySounding() {
  Stop();
}

bool TallySounding::Play(std::span<const std::int16_t> tally, int coins) {
  Stop();
  theory_.reset();
  playing_ = SweepSlots(tally, coins);
  if (playing_.empty()) {
    announcer_.Say(RunOutcome(0, tally));
    return false;
  }
  std::fill(tally_.begin(), tally_.end(), 0);
  std::copy_n(tally.begin(), std::min(tally.size(), tally_.size()), tally_.begin());
  Start(SweepSound(playing_));
  return true;
}

void TallySounding::PlayTheory(std::span<const std::int16_t> tally, int coins, QString ending) {
  Stop();
  const BinomialTheory theory = TheoryOf(coins);
  const int trials = FiguresOf(tally).trials;
  std::array<double, kTallyRows> expected{};
  for (int row = 0; row < kTallyRows; ++row)
    expected[row] = theory.share[row] * (trials > 0 ? trials : 1);
  playing_ = TheorySweepSlots(tally, coins, expected);
  theory_ = theory;
  ending_ = std::move(ending);
  Start(SweepSound(playing_, SweepTimbre::kBowed));
}

void TallySounding::PlayStep(std::span<const std::int16_t> tally, int coins, int row) {
  Stop();
  step_ = row;
  bars_[row]->SetMarked(true);
  player_.PlaySweep(SweepStep(SweepSlots(tally, coins), row), [this] { Heard(); });
}

void TallySounding::Start(PcmSound sweep) {
  // The bars keep time from when the sound is handed over, not from when
  // it was asked for, and with the slots as they are heard.
  start_ = std::chrono::steady_clock::now();
  next_ = 0;
  player_.PlaySweep(std::move(sweep), [this] { Heard(); });
  NextSlot();
}

void TallySounding::Stop() {
  // The player stops only a sweep of its own; with none, nothing.
  player_.StopSweep();
  slots_.stop();
  Unmark();
  playing_.clear();
  theory_.reset();
  step_.reset();
}

void TallySounding::NextSlot() {
  // Each slot's time is reckoned from the start, so that late timers do
  // not add up over the sweep.
  const auto now = std::chrono::steady_clock::now();
  while (next_ <= playing_.size() && start_ + kSweepHeardLead + next_ * kSweepSlot <= now) {
    Unmark();
    if (next_ < playing_.size()) {
      const int row = playing_[next_].row;
      if (theory_) {
        bars_[row]->SetTheoryMarked(theory_->share[row]);
      } else {
        bars_[row]->SetMarked(true);
      }
    }
    ++next_;
  }
  if (next_ > playing_.size()) return;
  const auto due = start_ + kSweepHeardLead + next_ * kSweepSlot;
  slots_.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

void TallySounding::Unmark() {
  for (PictureBox* bar : bars_) {
    bar->SetMarked(false);
    bar->SetTheoryMarked(std::nullopt);
  }
}

void TallySounding::Heard() {
  slots_.stop();
  Unmark();
  // A step is its note and no more: the bar it is on says the rest.
  if (std::exchange(step_, std::nullopt)) {
    heard_();
    return;
  }
  // Ties are told as at the end of a run: the whole tally, whose rows
  // past the coins hold nothing.
  playing_.clear();
  announcer_.Say(theory_ ? ending_ : TallyPeak(tally_));
  theory_.reset();
  heard_();
}

}  // namespace morvesta
