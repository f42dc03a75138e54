// What a screen reader finds in the window during and after a run: the
// run's messages, the bars read with their rows, and boxes that nothing but
// the run writes to while it lasts.

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "tests/window/form_fixture.h"
#include "tests/window/told.h"
#include "window/accessibility/announcer.h"
#include "window/accessibility/run_narrator.h"
#include "window/accessibility/spoken_words.h"
#include "window/accessibility/widget_roles.h"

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

// A run's messages as a screen reader finds them: notifications in the
// window's status bar, each of its own. Every control reads as it always
// does, during a run and after.
class RunMessagesTest : public FormTest {
 protected:
  QStringList Told() { return testing::Told(form); }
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

TEST_F(RunMessagesTest, EachMessageIsKeptAWhileAndTheLastUntilAnotherIsSaid) {
  Announcer announcer(form, std::chrono::milliseconds(300));
  QElapsedTimer clock;
  clock.start();
  announcer.Say("一");
  announcer.Say("二");
  EXPECT_EQ(Told(), (QStringList{"一", "二"}));
  EXPECT_EQ(announcer.notices().size(), 2);
  QTRY_COMPARE(Told(), QStringList{"二"});
  EXPECT_GE(clock.elapsed(), 300);
  // The last stays, to be read again at the reader's own pace.
  QTest::qWait(400);
  EXPECT_EQ(Told(), QStringList{"二"});
  announcer.Repeat();
  EXPECT_EQ(Told(), (QStringList{"二", "二"}));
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
// bar's change, and a bar is never renamed, which Qt 6.4's bridge would
// tell with the object instead of the name. Every bar reads as its
// row stands whenever it is asked; the focused bar is told as an aside, at
// most once every 5 s and never sooner than 5 s after a message, so that
// messages keep the braille display for their time and speech never falls
// behind the run.
TEST_F(RunMessagesTest, DuringARunTheFocusedBarIsToldInTimeAndNoBarIsRenamed) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  auto reading = [this](int k) {
    return QAccessible::queryAccessibleInterface(At(N::CounterBar, k))->text(QAccessible::Name);
  };
  Type(At<QLineEdit>(N::maisu), "1");
  Type(At<QLineEdit>(N::AutoTrialNum), "40");
  auto* bar = At<PictureBox>(N::CounterBar, 1);
  bar->setFocus();
  sound.lasts = milliseconds(200);
  // What each aside said, when, and how the bar read then.
  struct Aside {
    QString said;
    QString reading;
    steady_clock::time_point at;
  };
  std::vector<Aside> asides;
  steady_clock::time_point message{};
  sound.during = [&] {
    EXPECT_EQ(QApplication::focusWidget(), bar);
    // Never renamed: the reading is the interface's own.
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(At(N::CounterBar, k)->accessibleName(), "") << k;
    // Every bar reads as its row stands, told or not.
    for (int k : {0, 1}) {
      const auto index = static_cast<std::int16_t>(k);
      EXPECT_EQ(reading(k), BarReading(k, At<QLabel>(N::CountText, index)->text().trimmed(),
                                       At<QLabel>(N::ProbBox, index)->text().trimmed()));
    }
    if (sound.plays == 10) {
      Announcer(form).Say("おしらせ");
      message = steady_clock::now();
    }
  };
  // Clicked without moving the focus, as through a screen reader.
  At<QPushButton>(N::StartButton)->click();
  QStringList seen;
  while (form.running()) {
    const QStringList told = Told();
    for (qsizetype i = seen.size(); i < told.size(); ++i) {
      if (told[i].startsWith(BarReading(1, u"", u"").section(' ', 0, 1))) {
        asides.push_back({told[i], reading(1), steady_clock::now()});
      }
    }
    seen = told;
    QTest::qWait(20);
  }
  // The reset at the start is told at once, and later changes in time.
  ASSERT_GE(asides.size(), 2u) << seen.join(" / ").toStdString();
  EXPECT_EQ(asides.front().said, "おもてが 1まい 0かい わりあい 0てん0 0");
  for (std::size_t i = 1; i < asides.size(); ++i) {
    EXPECT_GE(asides[i].at - asides[i - 1].at, milliseconds(4900)) << i;
    EXPECT_EQ(asides[i].said, asides[i].reading) << "the latest, as it was then";
    if (asides[i].at > message) {
      EXPECT_GE(asides[i].at - message, milliseconds(4900)) << i;
    }
  }
  // After the run, nothing more of it.
  const auto after = Told().size();
  QTest::qWait(300);
  EXPECT_EQ(Told().size(), after);
  EXPECT_NE(At(N::CoinPic, 0)->accessibleName(), "なし");
}

// The boxes read whole: what they hold, what is selected and one run of
// attributes over all of it, which Qt's own interface reports as empty runs
// that Orca cuts the selection at.
TEST_F(FormTest, EachBoxReadsItsWholeTextWithOneRunOfAttributes) {
  const char* const texts[] = {"10", "100", "5", "", "５", "32767"};
  for (QLineEdit* box : {At<QLineEdit>(N::maisu), At<QLineEdit>(N::AutoTrialNum)}) {
    for (const char* text : texts) {
      const QString held = QString::fromUtf8(text);
      box->setText(held);
      box->setFocus();
      box->selectAll();
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
      ASSERT_EQ(read->role(), QAccessible::EditableText);
      QAccessibleTextInterface* shown = read->textInterface();
      ASSERT_TRUE(shown);
      const int length = static_cast<int>(held.size());
      EXPECT_EQ(shown->characterCount(), length) << text;
      EXPECT_EQ(shown->text(0, length), held);
      EXPECT_EQ(read->text(QAccessible::Value), held);
      int start = -1, end = -1;
      if (length > 0) {
        ASSERT_EQ(shown->selectionCount(), 1) << text;
        shown->selection(0, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, length) << text;
      } else {
        EXPECT_EQ(shown->selectionCount(), 0);
      }
      for (int offset : {0, length - 1, length}) {
        start = end = -1;
        EXPECT_EQ(shown->attributes(std::max(offset, 0), &start, &end), "");
        EXPECT_EQ(start, 0) << text << " at " << offset;
        EXPECT_EQ(end, length) << text << " at " << offset;
      }
    }
  }
  // The caret and a selection made by keys read as they are.
  auto* coins = At<QLineEdit>(N::maisu);
  coins->setText("123");
  coins->setFocus();
  QTest::keyClick(coins, Qt::Key_End);
  QTest::keyClick(coins, Qt::Key_Left, Qt::ShiftModifier);
  QAccessibleTextInterface* shown = QAccessible::queryAccessibleInterface(coins)->textInterface();
  EXPECT_EQ(shown->cursorPosition(), 2);
  int start = -1, end = -1;
  shown->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 3);
  EXPECT_FALSE(shown->characterRect(0).isEmpty());
  EXPECT_TRUE(shown->characterRect(3).isEmpty());
  // Written through the interface, as a screen reader's user may.
  QAccessibleEditableTextInterface* edit =
      QAccessible::queryAccessibleInterface(coins)->editableTextInterface();
  edit->replaceText(0, 1, "4");
  EXPECT_EQ(coins->text(), "423");
  edit->insertText(3, "0");
  EXPECT_EQ(coins->text(), "4230");
  edit->deleteText(0, 2);
  EXPECT_EQ(coins->text(), "30");
}

// L on a bar says the last message again, whoever said it, idle and during
// a run; with nothing said yet, it says so.
TEST_F(RunMessagesTest, LOnABarSaysTheLastMessageAgain) {
  auto* bar = At<PictureBox>(N::CounterBar, 3);
  bar->setFocus();
  QTRY_COMPARE(Told().size(), 1);  // the bars' hint
  const QString hint = Told().last();
  QTest::keyClick(bar, Qt::Key_L);
  EXPECT_EQ(Told().last(), hint);
  EXPECT_EQ(Told().size(), 2);

  Type(At<QLineEdit>(N::AutoTrialNum), "3");
  bar->setFocus();
  sound.during = [&] {
    if (sound.plays != 2) return;
    QTest::keyClick(bar, Qt::Key_L);
  };
  At<QPushButton>(N::StartButton)->click();
  WaitForTheEnd();
  const QStringList told = Told();
  ASSERT_GE(told.size(), 4);
  EXPECT_EQ(told[told.size() - 2], told[told.size() - 3]) << "L during the run";
  EXPECT_TRUE(told.last().startsWith("3かいの しこうが おわりました")) << told.last().toStdString();
  // Shift+L is someone else's.
  QTest::keyClick(bar, Qt::Key_L, Qt::ShiftModifier);
  EXPECT_EQ(Told().size(), told.size());
}

TEST(NothingToRepeatTest, AWindowThatHasSaidNothingSaysSo) {
  InstallAccessibility();
  QWidget window;
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Announcer(window).Repeat();
  EXPECT_EQ(Told(window), QStringList{NothingToRepeat()});
}

// The bars' hint is told the first time a bar gets the focus, as a message
// after the bar's own reading, and not again as the focus moves among them.
TEST_F(RunMessagesTest, TheBarsHintIsToldOnceAtTheFirstBar) {
  QTest::keyClick(At(N::StartButton), Qt::Key_Tab);
  auto* bar = At<PictureBox>(N::CounterBar, 10);
  bar->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Told(), QStringList{}) << "after the bar's own reading";
  QTRY_COMPARE(Told(), QStringList{TallyHint()});
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End}) {
    QTest::keyClick(QApplication::focusWidget(), key);
  }
  At(N::StartButton)->setFocus();
  bar->setFocus();
  QTest::qWait(50);
  EXPECT_EQ(Told(), QStringList{TallyHint()});
  for (int k = 0; k <= 10; ++k) {
    EXPECT_FALSE(Description(At(N::CounterBar, k)).contains(TallyHint())) << k;
  }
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
