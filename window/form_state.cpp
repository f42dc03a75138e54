#include "window/form_state.h"

#include <span>

#include "platform/overflow.h"
#include "window/accessibility/spoken_words.h"

namespace morvesta {

void FormState::BeginRun(RunEnded ended) {
  if (mode_ == Mode::kRunning) return;
  Silence();
  mode_ = Mode::kRunning;
  parts_.guard.Begin();
  parts_.narrator.Begin();
  // The coin box is locked now, and reads as the run will read it: the
  // theory moves to the run's coins before its first toss.
  if (theoryOn_) ShowTheory();
  // Back at once, with the first toss's sound playing; the window answers
  // its events while the run goes on from one sound's end to the next.
  parts_.experiment.Run(
      [this, ended = std::move(ended)](std::exception_ptr stopped) { EndRun(stopped, ended); });
}

void FormState::EndRun(std::exception_ptr stopped, const RunEnded& ended) {
  bool overflowed = false;
  if (stopped) {
    try {
      std::rethrow_exception(stopped);
    } catch (const OverflowError&) {
      // The run stopped at the step that overflowed; the window goes on
      // idle with whatever that step left behind.
      overflowed = true;
    }
  }
  Experiment& experiment = parts_.experiment;
  // The rows that the sweep sounds are those that the run's coins can
  // have filled; a run that recorded nothing has nothing to sound.
  coins_ = experiment.TrialsDone > 0 ? experiment.CoinsTossed() : 0;
  parts_.guard.End();
  // No toss follows soon, however the run ended.
  parts_.sound.Rest();
  // The end is told before the coins and bars catch up with the run: a
  // screen reader then has it ahead of their changes, not a second behind.
  // A box that overflowed has a message box of its own, which is read as
  // it opens; nothing else is told.
  if (overflowed) {
    parts_.narrator.Stop();
  } else {
    parts_.narrator.End(experiment.TrialsDone, std::span(experiment.HeadTally).first<kTallyRows>());
  }
  parts_.ops.RunEnded();
  mode_ = Mode::kIdle;
  ended(overflowed);
}

void FormState::SpaceOnBar() {
  switch (mode_) {
    case Mode::kRunning: return;
    case Mode::kSounding: Silence(); return;
    case Mode::kIdle: break;
  }
  const bool plays =
      parts_.tally.Play(std::span(parts_.experiment.HeadTally).first<kTallyRows>(), coins_);
  if (plays) mode_ = Mode::kSounding;
}

void FormState::StepOnBar(int row) {
  if (mode_ == Mode::kRunning) return;
  Silence();
  if (coins_ == 0) return;
  parts_.tally.PlayStep(Tally(), coins_, row);
  mode_ = Mode::kSounding;
}

void FormState::ChangePace(bool faster) {
  const std::size_t last = std::size(kSweepSlots) - 1;
  PaceEnd end = PaceEnd::kNone;
  if (faster) {
    if (pace_ > 0) --pace_;
    if (pace_ == 0) end = PaceEnd::kFastest;
  } else {
    if (pace_ < last) ++pace_;
    if (pace_ == last) end = PaceEnd::kSlowest;
  }
  parts_.tally.SetPace(kSweepSlots[pace_]);
  parts_.theory.Say(SweepPaceWords(kSweepSlots[pace_], end));
}

void FormState::SweepHeard() {
  if (mode_ == Mode::kSounding) mode_ = Mode::kIdle;
}

void FormState::Silence() {
  if (mode_ != Mode::kSounding) return;
  parts_.tally.Stop();
  mode_ = Mode::kIdle;
}

std::optional<int> FormState::TallyCoins() {
  if (mode_ != Mode::kRunning && coins_ > 0) return coins_;
  // During a run the box is locked, and says what every toss reads.
  try {
    return parts_.experiment.ReadCoinCount();
  } catch (const OverflowError&) {
    return std::nullopt;
  }
}

std::span<const std::int16_t> FormState::Tally() const {
  return std::span(parts_.experiment.HeadTally).first<kTallyRows>();
}

void FormState::ShowTheory() {
  theoryCoins_ = TallyCoins();
  parts_.theory.Show(theoryCoins_ ? std::optional(TheoryOf(*theoryCoins_)) : std::nullopt);
}

void FormState::ToggleTheory() {
  if (theoryOn_) {
    theoryOn_ = false;
    theoryCoins_.reset();
    parts_.theory.Show(std::nullopt);
    parts_.theory.Say(TheoryHidden());
    return;
  }
  ShowTheory();
  if (!theoryCoins_) {
    parts_.theory.Say(CoinsOutOfRange());
    return;
  }
  theoryOn_ = true;
  parts_.theory.Say(TheoryShown());
}

void FormState::CoinBoxChanged() {
  if (theoryOn_ && mode_ != Mode::kRunning && coins_ == 0) ShowTheory();
}

void FormState::TheoryOnBar() {
  switch (mode_) {
    case Mode::kRunning: return;
    case Mode::kSounding: Silence(); return;
    case Mode::kIdle: break;
  }
  const std::optional<int> coins = TallyCoins();
  if (!coins) {
    parts_.theory.Say(CoinsOutOfRange());
    return;
  }
  parts_.tally.PlayTheory(Tally(), *coins, TallyComparison(Tally(), *coins));
  mode_ = Mode::kSounding;
}

void FormState::CompareOnBar() {
  if (mode_ == Mode::kRunning) return;
  const std::optional<int> coins = TallyCoins();
  parts_.theory.Say(coins ? TallyComparison(Tally(), *coins) : CoinsOutOfRange());
}

void FormState::CopyTally() {
  const std::optional<int> coins = TallyCoins();
  if (FiguresOf(Tally()).trials <= 0 || !coins) {
    parts_.theory.Say(RunOutcome(0, Tally()));
    return;
  }
  parts_.theory.Copy(TheoryOf(*coins));
  parts_.theory.Say(TallyCopied());
}

}  // namespace morvesta
