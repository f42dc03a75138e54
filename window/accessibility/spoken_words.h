// Every word that a screen reader is told and that the window does not
// show: the run's messages, the tally's peak, the bars' readings and hint,
// and the controls' descriptions, each with its numbers filled in. The
// labels, the buttons' texts, the title and the message box are seen, and
// are told as they are seen.
//
// The Japanese voice that Debian ships, espeak-ng's, reads kana but names
// each kanji in English, so the words are written in kana, with a space
// between words where that helps it. Numbers stay digits, since a braille
// display shows kana as cells it cannot read but digits as digits. No
// punctuation is used: with a screen reader's usual setting, the speech
// server reads out "。", "、", ":" and "," by name, and a space parts the
// words as well.
#pragma once

#include <QString>
#include <QStringView>
#include <chrono>
#include <cstdint>
#include <span>

#include "assets/coin_picture.h"
#include "platform/binomial_theory.h"
#include "platform/controls.h"

namespace morvesta {

// How far a run has come: the trial it is at.
QString RunProgress(int trial);

// What is told at the end of a run: the trials done and the row, or rows,
// with the most of them.
QString RunOutcome(int trialsDone, std::span<const std::int16_t> tally);

// The row, or rows, with the most trials, in the words of a run's end; for
// whatever else tells the shape of a tally. `tally` holds a trial.
QString TallyPeak(std::span<const std::int16_t> tally);

// A bar as its row's labels show it: the row, its `count` and its `share`,
// both texts as the labels hold them.
QString BarReading(int row, QStringView count, QStringView share);

// What a bar's reading adds while the theory is shown: the row's share in
// theory, to two decimals as the shares are shown.
QString BarTheory(double share);

// The theory shown on the bars, and gone again.
QString TheoryShown();
QString TheoryHidden();

// The tally set beside the theory for `coins` coins: the trials and the
// coins, the mean and the standard deviation of the heads with the
// theory's after each, two decimals, and the peak as a run's end tells it.
// With nothing tallied, that, and the theory's mean and deviation alone.
QString TallyComparison(std::span<const std::int16_t> tally, int coins);

// The tally has been put on the clipboard.
QString TallyCopied();

// What the theory says when the coin box holds a number that a run could
// not read either.
QString CoinsOutOfRange();

// A share as the label shows it ("0.80"), in words that are heard as a
// decimal: the whole part, the word for the point, then each digit after it
// on its own.
QString SpokenShare(QStringView share);

// What a coin box showing `picture` is read as: the face, or none.
QString CoinReading(CoinPicture picture);

// How the bars are heard, and the key that says the last message again;
// told when a bar first has the focus.
QString TallyHint();

// What the key that says the last message again says when there is none.
QString NothingToRepeat();

// A sweep's pace as a pupil has just chosen it: a row every `slot`, and
// whether no faster or no slower one is to be had.
enum class PaceEnd { kNone, kFastest, kSlowest };
QString SweepPaceWords(std::chrono::milliseconds slot, PaceEnd end);

// What a screen reader is told of `control`'s role; empty for a control
// whose visible text says it all.
QString AccessibleDescription(ControlRef control);

}  // namespace morvesta
