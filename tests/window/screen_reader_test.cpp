// What a screen reader finds in the window during and after a run: the
// run's messages, the bars read with their rows, and boxes that nothing but
// the run writes to while it lasts.

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <array>

#include "tests/window/form_fixture.h"
#include "window/accessibility/announcer.h"
#include "window/accessibility/run_narrator.h"
#include "window/accessibility/spoken_words.h"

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
      {0, {}, "しこうが ありません"},
      {5, {0, 1, 4}, "5かいの しこうが おわりました おもて 2まいが いちばん おおく 4かいです"},
      {4,
       {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 2},
       "4かいの しこうが おわりました おもて 3まいと 10まいが いちばん おおく それぞれ 2かいです"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(RunOutcome(test.done, test.tally), QString::fromUtf8(test.told));
  }
  // The peak alone, as a tally's shape is told apart from a run's end.
  const std::array<std::int16_t, 11> bell = {0, 1, 4, 11, 20, 25, 20, 11, 4, 1, 0};
  EXPECT_EQ(TallyPeak(bell), QString::fromUtf8("おもて 5まいが いちばん おおく 25かいです"));
}

// A run's messages as a screen reader finds them: notifications of the
// window, each of its own. Every control reads as it always does, during a
// run and after.
class RunMessagesTest : public FormTest {
 protected:
  // The messages kept so far, oldest first, each checked to be an unseen
  // notification that reads as its message.
  QStringList Told() {
    QStringList told;
    for (Notice* notice : form.findChildren<Notice*>(Qt::FindDirectChildrenOnly)) {
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(notice);
      EXPECT_EQ(read->role(), QAccessible::Notification);
      EXPECT_EQ(read->text(QAccessible::Name), notice->words());
      EXPECT_FALSE(notice->isVisible());
      EXPECT_EQ(read->parent(), QAccessible::queryAccessibleInterface(&form));
      told << notice->words();
    }
    return told;
  }
};

TEST_F(RunMessagesTest, EachRunEndsWithANotificationOfItsOwn) {
  auto* start = At<QPushButton>(N::StartButton);
  auto* exit = At<QPushButton>(N::ExitButton);
  Type(At<QLineEdit>(N::maisu), "1");
  Type(At<QLineEdit>(N::AutoTrialNum), "3");
  start->setFocus();
  QString heardDuring;
  sound.during = [&] {
    if (sound.plays == 2) heardDuring = Description(start);
  };
  Start();
  QTRY_COMPARE(
      Told(),
      QStringList{"3かいの しこうが おわりました おもて 1まいが いちばん おおく 2かいです"});
  EXPECT_EQ(heardDuring, "じっけんを はじめる");
  EXPECT_EQ(Description(start), "じっけんを はじめる");
  EXPECT_EQ(Description(exit), "しゅうりょう プログラムを おわる");

  // The next run's end is a notification of its own; the first still
  // reads as it was said.
  sound.during = nullptr;
  Type(At<QLineEdit>(N::AutoTrialNum), "abc");
  start->setFocus();
  Start();
  QTRY_COMPARE(
      Told(), (QStringList{"3かいの しこうが おわりました おもて 1まいが いちばん おおく 2かいです",
                           "しこうが ありません"}));
  EXPECT_EQ(Description(start), "じっけんを はじめる");
}

TEST_F(RunMessagesTest, ProgressIsToldAtTheNarratorsPaceAndNeverOverwritten) {
  int done = 40;
  RunNarrator narrator(
      form, [&] { return done; }, std::chrono::milliseconds(100));
  narrator.Begin();
  QTRY_VERIFY(!Told().isEmpty());
  done = 41;
  QTRY_COMPARE(Told().last(), "41かいめ");
  // Every message before still says what it said when it was shown.
  const QStringList progress = Told();
  EXPECT_EQ(progress.first(), "40かいめ");
  for (const QString& told : progress)
    EXPECT_TRUE(told == "40かいめ" || told == "41かいめ") << told.toStdString();

  const std::array<std::int16_t, 11> tally = {0, 0, 41};
  narrator.End(41, tally);
  EXPECT_EQ(
      Told(),
      progress +
          QStringList{"41かいの しこうが おわりました おもて 2まいが いちばん おおく 41かいです"});
  // Nothing more once the run is over: a clock of the narrator's pace
  // ticks twice and nothing is told meanwhile.
  QTimer clock;
  int ticks = 0;
  QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
  clock.start(100);
  QTRY_VERIFY(ticks >= 2);
  EXPECT_EQ(Told().size(), progress.size() + 1);
  EXPECT_EQ(Description(At(N::StartButton)), "じっけんを はじめる");
}

TEST_F(RunMessagesTest, EachMessageIsKeptAWhileAndThenRemoved) {
  Announcer announcer(form, std::chrono::milliseconds(300));
  QElapsedTimer clock;
  clock.start();
  announcer.Say("一");
  announcer.Say("二");
  EXPECT_EQ(Told(), (QStringList{"一", "二"}));
  EXPECT_EQ(announcer.notices().size(), 2);
  QTRY_VERIFY(form.findChildren<Notice*>().isEmpty());
  EXPECT_GE(clock.elapsed(), 300);
  EXPECT_TRUE(announcer.notices().isEmpty());
}

TEST_F(RunMessagesTest, NothingIsSaidToAWindowThatIsNotActive) {
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Announcer(form).Say("一");
  EXPECT_TRUE(form.findChildren<Notice*>().isEmpty());
}

// While a run lasts, a screen reader is not flooded with every coin's and
// bar's change: the bar with the focus follows its row, another catches up
// as the focus reaches it, the rest and the coins when the run ends.
TEST_F(FormTest, DuringARunOnlyTheFocusedBarFollowsItsRow) {
  auto reading = [this](int k) {
    return QAccessible::queryAccessibleInterface(At(N::CounterBar, k))->text(QAccessible::Name);
  };
  const QStringList untouched{
      "おもてが 0まい 0かい わりあい 0てん0 0",  "おもてが 1まい 0かい わりあい 0てん0 0",
      "おもてが 2まい 0かい わりあい 0てん0 0",  "おもてが 3まい 0かい わりあい 0てん0 0",
      "おもてが 4まい 0かい わりあい 0てん0 0",  "おもてが 5まい 0かい わりあい 0てん0 0",
      "おもてが 6まい 0かい わりあい 0てん0 0",  "おもてが 7まい 0かい わりあい 0てん0 0",
      "おもてが 8まい 0かい わりあい 0てん0 0",  "おもてが 9まい 0かい わりあい 0てん0 0",
      "おもてが 10まい 0かい わりあい 0てん0 0",
  };
  Type(At<QLineEdit>(N::AutoTrialNum), "6");
  sound.during = [&] {
    // Three trials recorded, the fourth tossed: two of the three had six
    // heads, one had seven, and no bar has been read anew.
    if (sound.plays != 4) return;
    EXPECT_EQ(At<QLabel>(N::CountText, 6)->text(), " 2");
    for (int k = 0; k <= 10; ++k) {
      EXPECT_EQ(reading(k), untouched[k]) << "bar " << k << " followed";
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(At(N::CoinPic, i)->accessibleName(), "なし") << i;
    At(N::CounterBar, 6)->setFocus();
    EXPECT_EQ(reading(6), "おもてが 6まい 2かい わりあい 0てん3 3");
    EXPECT_EQ(reading(7), "おもてが 7まい 0かい わりあい 0てん0 0");
  };
  StartAndWait();
  EXPECT_EQ(sound.plays, 6);
  const QStringList after{
      "おもてが 0まい 0かい わりあい 0てん0 0",  "おもてが 1まい 0かい わりあい 0てん0 0",
      "おもてが 2まい 0かい わりあい 0てん0 0",  "おもてが 3まい 0かい わりあい 0てん0 0",
      "おもてが 4まい 1かい わりあい 0てん1 7",  "おもてが 5まい 0かい わりあい 0てん0 0",
      "おもてが 6まい 4かい わりあい 0てん6 7",  "おもてが 7まい 1かい わりあい 0てん1 7",
      "おもてが 8まい 0かい わりあい 0てん0 0",  "おもてが 9まい 0かい わりあい 0てん0 0",
      "おもてが 10まい 0かい わりあい 0てん0 0",
  };
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(reading(k), after[k]) << k;
  EXPECT_NE(At(N::CoinPic, 0)->accessibleName(), "なし");
}

TEST_F(FormTest, EachBarIsReadWithItsRowCountAndShare) {
  Type(At<QLineEdit>(N::AutoTrialNum), "7");
  StartAndWait();
  struct Read {
    const char* name;
    int value;
  };
  const Read reads[] = {
      {"おもてが 0まい 0かい わりあい 0てん0 0", 0},  {"おもてが 1まい 0かい わりあい 0てん0 0", 0},
      {"おもてが 2まい 0かい わりあい 0てん0 0", 0},  {"おもてが 3まい 0かい わりあい 0てん0 0", 0},
      {"おもてが 4まい 2かい わりあい 0てん2 9", 2},  {"おもてが 5まい 0かい わりあい 0てん0 0", 0},
      {"おもてが 6まい 4かい わりあい 0てん5 7", 4},  {"おもてが 7まい 1かい わりあい 0てん1 4", 1},
      {"おもてが 8まい 0かい わりあい 0てん0 0", 0},  {"おもてが 9まい 0かい わりあい 0てん0 0", 0},
      {"おもてが 10まい 0かい わりあい 0てん0 0", 0},
  };
  for (int k = 0; k <= 10; ++k) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(At(N::CounterBar, k));
    EXPECT_EQ(bar->text(QAccessible::Name), QString::fromUtf8(reads[k].name));
    ASSERT_TRUE(bar->valueInterface());
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), reads[k].value) << k;
    EXPECT_EQ(bar->role(), QAccessible::Chart);
  }
  // The next run's reset is read at once.
  Type(At<QLineEdit>(N::AutoTrialNum), "0");
  StartAndWait();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(At(N::CounterBar, 4))->text(QAccessible::Name),
            "おもてが 4まい 0かい わりあい 0てん0 0");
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
