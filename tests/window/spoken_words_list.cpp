// Prints every kind of text that the window tells a screen reader, each
// with the numbers at their edges, one a line as "what<TAB>text", for
// spoken_words_heard.py to hand to the speech that a listener has. The
// descriptions are those of every control the window is built with, so
// that a control described later is heard here too.

#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>

#include "window/accessibility/spoken_words.h"
#include "window/layout_table.h"

namespace {

using morvesta::kTallyRows;

void Print(const char* what, const QString& text) {
  std::printf("%s\t%s\n", what, text.toUtf8().constData());
}

}  // namespace

int main() {
  using namespace morvesta;
  for (int trial : {1, 40, 32767}) Print("progress", RunProgress(trial));

  const std::array<std::int16_t, kTallyRows> none{};
  Print("no trials", RunOutcome(0, none));
  const std::array<std::int16_t, kTallyRows> one{0, 0, 0, 1};
  const std::array<std::int16_t, kTallyRows> bell{0, 1, 4, 11, 20, 25, 20, 11, 4, 1, 0};
  const std::array<std::int16_t, kTallyRows> tied{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2};
  const std::array<std::int16_t, kTallyRows> full{32767};
  const std::array<std::int16_t, kTallyRows> everyRow{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  Print("run end", RunOutcome(1, one));
  Print("run end", RunOutcome(97, bell));
  Print("run end, tied", RunOutcome(4, tied));
  Print("run end", RunOutcome(32767, full));
  Print("peak, every row tied", TallyPeak(everyRow));

  // The edges of a count and of a share, as the labels show them.
  Print("bar", BarReading(0, u"0", u"0.00"));
  Print("bar", BarReading(1, u"1", u"0.05"));
  Print("bar", BarReading(10, u"32767", u"1.00"));
  Print("bar", BarReading(6, u"4", u"0.80"));

  // The theory beside a bar at both ends of a share, its two messages, the
  // comparison of a tally at its edges and of none, and the rest.
  Print("bar with theory", BarReading(5, u"49", u"0.25") + u' ' + BarTheory(0.24609375));
  Print("bar with theory", BarReading(0, u"0", u"0.00") + u' ' + BarTheory(0));
  Print("bar with theory", BarReading(1, u"1", u"0.50") + u' ' + BarTheory(0.5));
  Print("theory shown", TheoryShown());
  Print("theory hidden", TheoryHidden());
  Print("comparison", TallyComparison(bell, 10));
  Print("comparison, tied", TallyComparison(tied, 10));
  Print("comparison", TallyComparison(full, 1));
  Print("comparison, nothing tallied", TallyComparison(none, 10));
  Print("comparison, nothing tallied", TallyComparison(none, 1));
  Print("copied", TallyCopied());
  Print("coins out of range", CoinsOutOfRange());

  for (CoinPicture picture : kCoinPictures) Print("coin", CoinReading(picture));
  Print("hint", TallyHint());
  Print("nothing to repeat", NothingToRepeat());
  Print("pace", SweepPaceWords(std::chrono::milliseconds{354}, PaceEnd::kNone));
  Print("pace, fastest", SweepPaceWords(std::chrono::milliseconds{125}, PaceEnd::kFastest));
  Print("pace, slowest", SweepPaceWords(std::chrono::milliseconds{1000}, PaceEnd::kSlowest));
  for (const layout::ControlRow& row : layout::Form1Controls()) {
    const QString description = AccessibleDescription(row.address);
    if (!description.isEmpty()) Print(AddressText(row.address).c_str(), description);
  }
  return 0;
}
