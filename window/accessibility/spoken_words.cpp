#include "window/accessibility/spoken_words.h"

#include <QStringList>
#include <algorithm>
#include <string_view>

namespace morvesta {
namespace {

using N = ControlName;
using Words = std::u16string_view;

// The words, with %1, %2 for the numbers that fill them in. "は" as a
// particle is read "ha" by espeak-ng, so no sentence leans on it.
constexpr Words kProgress = u"%1かいめ";
constexpr Words kNoTrials = u"しこうが ありません";
constexpr Words kRunEnded = u"%1かいの しこうが おわりました";
constexpr Words kPeakRow = u"%1まい";
constexpr Words kPeakRowsJoined = u"と ";
constexpr Words kPeak = u"おもて %1が いちばん おおく %2かいです";
constexpr Words kPeakTied = u"おもて %1が いちばん おおく それぞれ %2かいです";
constexpr Words kBar = u"おもてが %1まい %2かい わりあい %3";
constexpr Words kPoint = u"てん";
constexpr Words kHeads = u"おもて";
constexpr Words kTails = u"うら";
constexpr Words kNoFace = u"なし";
constexpr Words kTheory = u"りろんち %1";
constexpr Words kTheoryShown = u"りろんちを ひょうじしました";
constexpr Words kTheoryHidden = u"りろんちを けしました";
constexpr Words kCompared =
    u"しこう %1かい こうか %2まい へいきん %3まい りろんち %4まい ひょうじゅんへんさ %5まい "
    u"りろんち %6まい";
constexpr Words kTheoryAlone =
    u"こうか %1まいの りろんち へいきん %2まい ひょうじゅんへんさ %3まい";
constexpr Words kCopied = u"ひょうを コピーしました";
constexpr Words kOutOfRange =
    u"こうかの まいすうが はんいを こえています マイナス 32768 から 32767 までの かずを "
    u"いれてください";
constexpr Words kHint =
    u"スペースキーで ぶんぷを ティーキーで りろんを おとで きけます エムキーで りろんちを "
    u"みせ アイキーで りろんと くらべます エルキーで さいごの おしらせを もういちど きけます";
constexpr Words kNothingToRepeat = u"まだ おしらせが ありません";
constexpr Words kPace = u"1おん %1 みりびょう";
constexpr Words kFastest = u"いちばん はやく 1おん %1 みりびょう";
constexpr Words kSlowest = u"いちばん おそく 1おん %1 みりびょう";

// Every described control. A label's own text is its name, and a box is
// named after the label that captions it; a box or a button whose label
// has kanji is given the label's reading first, so that espeak-ng says the
// name that it cannot read, and a better voice says it twice.
constexpr std::int16_t kEach = -2;  // every element, its number in %1
struct Description {
  ControlName name;
  std::int16_t index;  // kEach, -1 for a control of its own, or one element
  Words words;
  int first = 0;  // the number that element 0 is told by
};
constexpr Description kDescriptions[] = {
    {N::Frame3, -1, u"しゅうけい"},
    {N::CounterBar, kEach, u"おもてが %1まいの ぼうぐらふ"},
    {N::CountText, kEach, u"おもてが %1まいの かいすう"},
    {N::ProbBox, kEach, u"おもてが %1まいの わりあい"},
    {N::Frame2, -1, u"こうか"},
    {N::CoinPic, kEach, u"こうか %1", 1},
    {N::Frame1, -1, u"そうさ"},
    {N::AutoTrialNum, -1, u"しこう かいすう"},
    {N::maisu, -1, u"こうかの まいすう"},
    {N::ExitButton, -1, u"しゅうりょう プログラムを おわる"},
    {N::StartButton, -1, u"じっけんを はじめる"},
    {N::CoinSample, 0, u"おもての みほん"},
    {N::CoinSample, 1, u"うらの みほん"},
    {N::CoinSample, 2, u"くうはくの みほん"},
};

QString Text(Words words) {
  return QStringView(words.data(), static_cast<qsizetype>(words.size())).toString();
}

// A figure to two decimals, in the words of a share.
QString SpokenDecimal(double value) {
  return SpokenShare(QString::number(value, 'f', 2));
}

}  // namespace

QString RunProgress(int trial) {
  return Text(kProgress).arg(trial);
}

QString TallyPeak(std::span<const std::int16_t> tally) {
  const std::int16_t most = *std::max_element(tally.begin(), tally.end());
  QStringList rows;
  for (std::size_t k = 0; k < tally.size(); ++k) {
    if (tally[k] == most) rows << Text(kPeakRow).arg(k);
  }
  return Text(rows.size() > 1 ? kPeakTied : kPeak).arg(rows.join(Text(kPeakRowsJoined))).arg(most);
}

QString RunOutcome(int trialsDone, std::span<const std::int16_t> tally) {
  if (trialsDone <= 0) return Text(kNoTrials);
  return Text(kRunEnded).arg(trialsDone) + u' ' + TallyPeak(tally);
}

QString SpokenShare(QStringView share) {
  const qsizetype point = share.indexOf(u'.');
  if (point < 0) return share.toString();
  QStringList digits;
  for (QChar digit : share.mid(point + 1)) digits << QString(digit);
  return share.left(point).toString() + Text(kPoint) + digits.join(u' ');
}

QString BarReading(int row, QStringView count, QStringView share) {
  return Text(kBar).arg(row).arg(count, SpokenShare(share));
}

QString BarTheory(double share) {
  return Text(kTheory).arg(SpokenDecimal(share));
}

QString TheoryShown() {
  return Text(kTheoryShown);
}

QString TheoryHidden() {
  return Text(kTheoryHidden);
}

QString TallyComparison(std::span<const std::int16_t> tally, int coins) {
  const TallyFigures figures = FiguresOf(tally);
  const BinomialTheory theory = TheoryOf(coins);
  const QString alone = Text(kTheoryAlone)
                            .arg(coins)
                            .arg(SpokenDecimal(theory.mean), SpokenDecimal(theory.deviation));
  if (figures.trials <= 0) return Text(kNoTrials) + u' ' + alone;
  return Text(kCompared)
             .arg(figures.trials)
             .arg(coins)
             .arg(SpokenDecimal(figures.mean), SpokenDecimal(theory.mean),
                  SpokenDecimal(figures.deviation), SpokenDecimal(theory.deviation)) +
         u' ' + TallyPeak(tally);
}

QString TallyCopied() {
  return Text(kCopied);
}

QString CoinsOutOfRange() {
  return Text(kOutOfRange);
}

QString CoinReading(CoinPicture picture) {
  switch (picture) {
    case CoinPicture::Heads: return Text(kHeads);
    case CoinPicture::Tails: return Text(kTails);
    case CoinPicture::Blank: break;
  }
  return Text(kNoFace);
}

QString TallyHint() {
  return Text(kHint);
}

QString NothingToRepeat() {
  return Text(kNothingToRepeat);
}

QString SweepPaceWords(std::chrono::milliseconds slot, PaceEnd end) {
  const Words words = end == PaceEnd::kFastest   ? kFastest
                      : end == PaceEnd::kSlowest ? kSlowest
                                                 : kPace;
  return Text(words).arg(slot.count());
}

QString AccessibleDescription(ControlRef control) {
  for (const Description& described : kDescriptions) {
    if (described.name != control.name) continue;
    if (described.index == kEach) return Text(described.words).arg(control.index + described.first);
    if (described.index == control.index) return Text(described.words);
  }
  return QString();
}

}  // namespace morvesta
