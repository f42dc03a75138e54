// What a screen reader finds in the window during and after a run: the
// outcome told on the focused control, the bars read with their rows, and
// boxes that nothing but the run writes to while it lasts.
#include <QAccessible>
#include <QTest>
#include <array>

#include "tests/window/form_fixture.h"
#include "window/announcer.h"
#include "window/run_narrator.h"

namespace morvesta::testing {
namespace {

using N = ControlName;

QString Description(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

TEST(RunOutcomeTest, TellsTheTrialsAndTheRowsWithTheMost) {
  struct Case {
    int done;
    std::array<std::int16_t, 11> tally;
    const char* told;
  };
  const Case cases[] = {
      {0, {}, "試行はありません。"},
      {5, {0, 1, 4}, "5回の試行が終わりました。いちばん多いのは表が2枚で、4回です。"},
      {4,
       {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2},
       "4回の試行が終わりました。いちばん多いのは表が3枚と10枚で、それぞれ2回です。"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(RunOutcome(test.done, test.tally), QString::fromUtf8(test.told));
  }
}

TEST_F(FormTest, TheOutcomeIsToldWhereTheFocusIsUntilItMoves) {
  auto* start = At<QPushButton>(N::StartButton);
  auto* exit = At<QPushButton>(N::ExitButton);
  Type(At<QLineEdit>(N::AutoTrialNum), "3");
  start->setFocus();
  StartAndWait();
  const auto& tally = form.experiment().HeadTally;
  const QString told = RunOutcome(3, std::span(tally).first<11>());
  EXPECT_TRUE(told.startsWith("3回の試行が終わりました。"));
  EXPECT_EQ(Description(start), told);
  // Said as a notification too, which is what Orca speaks as it comes.
  auto* announcer = form.findChild<Announcer*>();
  ASSERT_NE(announcer, nullptr);
  EXPECT_EQ(announcer->times(), 1);
  QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
  EXPECT_EQ(notification->role(), QAccessible::Notification);
  EXPECT_EQ(notification->text(QAccessible::Name), told);

  // Heard once: a later Tab back reads the button as it always is.
  exit->setFocus();
  EXPECT_EQ(Description(start), "実験を始める");
  EXPECT_EQ(Description(exit), "プログラムを終わる");

  // A run that ends with the focus moved during it is told there; the next
  // run starts from the controls' own descriptions.
  start->setFocus();
  QString heardAtStart;
  sound.during = [&] {
    if (sound.plays == 4) heardAtStart = Description(start);
    if (sound.plays == 5) QTest::keyClick(start, Qt::Key_Tab);
  };
  StartAndWait();
  EXPECT_EQ(heardAtStart, "実験を始める");
  EXPECT_EQ(Description(start), "実験を始める");
  EXPECT_TRUE(Description(exit).startsWith("3回の試行が終わりました。"))
      << Description(exit).toStdString();
}

TEST_F(FormTest, ProgressIsToldAtTheNarratorsPaceNotPerTrial) {
  auto* start = At<QPushButton>(N::StartButton);
  start->setFocus();
  int done = 0;
  RunNarrator narrator(
      form, [&] { return done; }, std::chrono::milliseconds(100));
  narrator.Begin();
  done = 40;
  QTest::qWait(30);
  EXPECT_EQ(Description(start), "実験を始める");
  QTest::qWait(120);
  EXPECT_EQ(Description(start), "40回目");
  EXPECT_EQ(narrator.announcer().words(), "40回目");
  narrator.Stop();
  EXPECT_EQ(Description(start), "実験を始める");
  done = 41;
  QTest::qWait(150);
  EXPECT_EQ(Description(start), "実験を始める");
  EXPECT_EQ(narrator.announcer().words(), "40回目");
}

TEST_F(FormTest, ARunOfNoTrialsIsToldToo) {
  Type(At<QLineEdit>(N::AutoTrialNum), "abc");
  At<QPushButton>(N::StartButton)->setFocus();
  StartAndWait();
  EXPECT_EQ(Description(At<QPushButton>(N::StartButton)), "試行はありません。");
  EXPECT_EQ(form.findChild<Announcer*>()->words(), "試行はありません。");
}

// While a run lasts, a screen reader is not flooded with every coin's and
// bar's change: the bar with the focus follows its row, another catches up
// as the focus reaches it, the rest and the coins when the run ends.
TEST_F(FormTest, DuringARunOnlyTheFocusedBarFollowsItsRow) {
  auto reading = [this](int k) {
    return QAccessible::queryAccessibleInterface(At(N::CounterBar, k))->text(QAccessible::Name);
  };
  auto shown = [this](int k) {
    return QString("表が%1枚: %2回, %3")
        .arg(k)
        .arg(At<QLabel>(N::CountText, k)->text().trimmed(), At<QLabel>(N::ProbBox, k)->text());
  };
  std::array<QString, 11> before;
  for (int k = 0; k <= 10; ++k) before[k] = reading(k);
  Type(At<QLineEdit>(N::AutoTrialNum), "6");
  int reached = -1;
  sound.during = [&] {
    // Three trials recorded, the fourth tossed: some row has a count.
    if (sound.plays != 4) return;
    for (int k = 0; k <= 10; ++k) {
      if (k != reached && reading(k) != before[k]) ADD_FAILURE() << "bar " << k << " followed";
      if (reached < 0 && At<QLabel>(N::CountText, k)->text().trimmed() != "0") reached = k;
    }
    ASSERT_GE(reached, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(At(N::CoinPic, i)->accessibleName(), "なし") << i;
    At(N::CounterBar, reached)->setFocus();
    EXPECT_EQ(reading(reached), shown(reached));
    EXPECT_NE(reading(reached), before[reached]);
  };
  StartAndWait();
  EXPECT_EQ(sound.plays, 6);
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(reading(k), shown(k)) << k;
  EXPECT_NE(At(N::CoinPic, 0)->accessibleName(), "なし");
}

TEST_F(FormTest, EachBarIsReadWithItsRowCountAndShare) {
  Type(At<QLineEdit>(N::AutoTrialNum), "7");
  StartAndWait();
  int total = 0;
  for (int k = 0; k <= 10; ++k) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(At(N::CounterBar, k));
    const QString count = At<QLabel>(N::CountText, k)->text().trimmed();
    const QString share = At<QLabel>(N::ProbBox, k)->text();
    EXPECT_EQ(bar->text(QAccessible::Name), QString("表が%1枚: %2回, %3").arg(k).arg(count, share));
    ASSERT_TRUE(bar->valueInterface());
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), count.toInt());
    EXPECT_EQ(bar->role(), QAccessible::Chart);
    total += count.toInt();
  }
  EXPECT_EQ(total, 7);
  // The next run's reset is read at once.
  Type(At<QLineEdit>(N::AutoTrialNum), "0");
  StartAndWait();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(At(N::CounterBar, 4))->text(QAccessible::Name),
            "表が4枚: 0回, 0.00");
}

TEST_F(FormTest, DuringARunTheBoxesTakeNoWritesAndLookTheSame) {
  auto* coins = At<QLineEdit>(N::maisu);
  auto* trials = At<QLineEdit>(N::AutoTrialNum);
  Type(trials, "3");
  At<QPushButton>(N::StartButton)->setFocus();
  const QImage coinsBefore = coins->grab().toImage();
  QImage coinsDuring;
  sound.during = [&] {
    if (sound.plays != 1) return;
    coinsDuring = coins->grab().toImage();
    for (QLineEdit* box : {coins, trials}) {
      auto* text = QAccessible::queryAccessibleInterface(box)->editableTextInterface();
      ASSERT_TRUE(text);
      text->replaceText(0, static_cast<int>(box->text().size()), "4");
      text->insertText(0, "9");
    }
  };
  StartAndWait();
  EXPECT_EQ(coinsDuring, coinsBefore);
  EXPECT_EQ(sound.plays, 3);
  EXPECT_EQ(coins->text(), "10");
  EXPECT_EQ(trials->text(), " 3");
  EXPECT_FALSE(coins->isReadOnly());
}

}  // namespace
}  // namespace morvesta::testing
