/*
 * Keeps the window's keys in one constant table and builds the help text from it. KeyHelpText goes
 * through the places in a fixed order and, for each, through the whole table, so entries of one
 * place keep their table order under its heading. WindowKeys hands out a view of the same table.
 */
#include "window/accessibility/key_list.h"

#include <QStringList>

namespace morvesta {
namespace {

using P = KeyEntry::Place;

// The button keys take two rows, since duringRun belongs to a whole row and only 終了 answers during
// a run.
constexpr KeyEntry kKeys[] = {
    {P::kAnywhere, true, u"Tab, Shift+Tab", u"次、前のコントロールへ移る",
     "move to the next or the previous control"},
    {P::kAnywhere, true, u"F1", u"この一覧を開く", "open this list of keys"},
    {P::kAnywhere, true, u"Ctrl+C", u"集計を表としてコピーする（入力欄の中では、その文字）",
     "copy the tally as a table (in a box, its text)"},
    {P::kBoxes, false, u"0123456789", u"硬貨の枚数、試行回数を入力する",
     "type the number of coins or of trials"},
    {P::kButtons, false, u"Space, Enter", u"スタートで実験を始め、終了でプログラムを終わる",
     "start the experiment on スタート, end the program on 終了"},
    {P::kButtons, true, u"Space, Enter (終了)", u"すぐにプログラムを終わる",
     "end the program at once"},
    {P::kBars, false, u"Up, Down, Left, Right, Home, End",
     u"となりの棒、最初の棒、最後の棒へ移り、実験の後はその音を聞く",
     "move to the next bar, the first or the last, and after a run hear its note"},
    {P::kBars, false, u"Space", u"分布を音で聞く（もう一度押すと止まる）",
     "hear the tally as a sweep of notes (again to stop)"},
    {P::kBars, false, u"], [", u"音を速く、遅くする（125 から 1000 ミリ秒、鳴っている間も）",
     "make the sweep faster or slower (125 to 1000 ms a row, also while it sounds)"},
    {P::kBars, false, u"T", u"理論の分布を音で聞く", "hear the theory as a sweep"},
    {P::kBars, false, u"Escape", u"音を止める", "stop the sweep"},
    {P::kBars, false, u"I", u"集計と理論をくらべて知らせる",
     "hear the tally compared with the theory"},
    {P::kBars, true, u"M", u"理論値の印を表示する、消す", "show or hide the theory's marks"},
    {P::kBars, true, u"L", u"最後のお知らせをもう一度聞く", "hear the last message again"},
};

QString Text(std::u16string_view words) {
  return QString::fromUtf16(words.data(), static_cast<qsizetype>(words.size()));
}

QString PlaceName(P place) {
  switch (place) {
    case P::kAnywhere: return QStringLiteral("どこでも");
    case P::kBoxes: return QStringLiteral("入力欄");
    case P::kButtons: return QStringLiteral("ボタン");
    case P::kBars: return QStringLiteral("棒グラフ");
  }
  return QString();
}

}  // namespace

// The table is static, so the view stays valid for the whole program.
std::span<const KeyEntry> WindowKeys() {
  return kKeys;
}

QString KeyHelpText() {
  QStringList lines;
  // A new Place must be added to this list as well as to PlaceName, or its keys never reach the
  // help text.
  for (P place : {P::kAnywhere, P::kBoxes, P::kButtons, P::kBars}) {
    lines << QStringLiteral("【%1】").arg(PlaceName(place));
    for (const KeyEntry& key : kKeys) {
      if (key.place != place) continue;
      // All three values go into one arg call, so a % inside a value is not taken for a
      // placeholder. F1 gives F1：この一覧を開く（実験中も）.
      lines << QStringLiteral("%1：%2%3")
                   .arg(Text(key.keys), Text(key.japanese),
                        key.duringRun ? QStringLiteral("（実験中も）") : QString());
    }
  }
  return lines.join(u'\n');
}

}  // namespace morvesta
