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
  timbre_ = SweepTimbre::kPlucked;
  Start(SweepSound(playing_, timbre_, pace_), kSweepHeardLead, 0);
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
  timbre_ = SweepTimbre::kBowed;
  Start(SweepSound(playing_, timbre_, pace_), kSweepHeardLead, 0);
}

void TallySounding::PlayStep(std::span<const std::int16_t> tally, int coins, int row) {
  Stop();
  step_ = row;
  bars_[row]->SetMarked(true);
  player_.PlaySweep(SweepStep(SweepSlots(tally, coins), row, pace_), [this] { Heard(); });
}

void TallySounding::SetPace(std::chrono::milliseconds slot) {
  pace_.slot = slot;
  // A sweep under way goes on at the new pace from its next slot: the rest
  // of it is made anew and takes the place of what was handed over.
  if (step_ || playing_.empty() || next_ >= playing_.size()) return;
  const std::size_t from = next_;
  SweepPace rest = pace_;
  rest.lead = std::chrono::milliseconds{0};
  PcmSound sound = SweepSound(playing_, timbre_, rest, from);
  player_.StopSweep();
  slots_.stop();
  Unmark();
  // A new stream is heard once the server has started it.
  Start(std::move(sound), kSweepHeardLead - kSweepLead, from);
}

void TallySounding::Start(PcmSound sweep, std::chrono::milliseconds heardAfter, std::size_t first) {
  // The bars keep time from when the sound is handed over, not from when
  // it was asked for, and with the slots as they are heard.
  heardFrom_ = std::chrono::steady_clock::now() + heardAfter;
  first_ = first;
  next_ = first;
  player_.PlaySweep(std::move(sweep), [this] { Heard(); });
  NextSlot();
}

std::chrono::steady_clock::time_point TallySounding::Due(std::size_t slot) const {
  return heardFrom_ + (slot - first_) * pace_.slot;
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
  while (next_ <= playing_.size() && Due(next_) <= now) {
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
  slots_.start(std::chrono::ceil<std::chrono::milliseconds>(Due(next_) - now));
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
