// The tally heard as a graph, from the keyboard: Space on a bar sounds the
// rows of the last run, and what silences it; the arrows among the bars; the
// bar of the sounding row marked; the words at the end.

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <array>
#include <vector>

#include "platform/sound/tally_sweep.h"
#include "tests/window/form_fixture.h"
#include "tests/window/told.h"
#include "window/accessibility/announcer.h"
#include "window/accessibility/bar_hint.h"
#include "window/accessibility/spoken_words.h"

namespace morvesta::testing {
namespace {

using N = ControlName;
using Mode = FormState::Mode;

class TallySoundTest : public FormTest {
 public:
  // For the cases' own steps.
  using FormTest::At;
  PictureBox* Bar(int row) const { return At<PictureBox>(N::CounterBar, row); }

  // A run of `trials` trials of `coins` coins, to its end, and the focus
  // on bar `row` afterwards.
  void RunThenFocus(const char* coins, const char* trials, int row) {
    Type(At<QLineEdit>(N::maisu), coins);
    Type(At<QLineEdit>(N::AutoTrialNum), trials);
    StartAndWait();
    Bar(row)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Bar(row));
    // The bars' hint, told once the focus has come to a bar.
    QCoreApplication::processEvents();
  }

  // What the window has said so far, oldest first.
  QStringList Told() { return testing::Told(form); }

  std::vector<int> MarkedRows() const {
    std::vector<int> marked;
    for (int row = 0; row < kTallyRows; ++row) {
      if (Bar(row)->marked()) marked.push_back(row);
    }
    return marked;
  }

  // The window as it looks once it has stopped changing: a window that a
  // test before this one moved between screens of the offscreen platform
  // may still be taking the new screen's scale.
  QImage SteadyLook() {
    QImage last = form.grab().toImage();
    for (int tries = 0; tries < 50; ++tries) {
      QTest::qWait(100);
      QImage now = form.grab().toImage();
      if (now == last) return now;
      last = std::move(now);
    }
    ADD_FAILURE() << "the window kept changing";
    return last;
  }

  std::span<const std::int16_t> Tally() const {
    return std::span(form.experiment().HeadTally).first<kTallyRows>();
  }
};

TEST_F(TallySoundTest, SpaceOnABarSoundsTheRowsOfTheLastRunAndTellsThePeakWhenItEnds) {
  RunThenFocus("4", "40", 7);
  const QString description = Bar(7)->accessibleDescription();
  const QStringList before = Told();

  QTest::keyClick(Bar(7), Qt::Key_Space);
  EXPECT_EQ(form.mode(), Mode::kSounding);
  ASSERT_EQ(sweep.plays, 1);
  // Rows 0 to 4, whatever the bar the key was on: 260 ms, then five slots
  // of 250 ms, in stereo.
  EXPECT_EQ(sweep.last.channels, 2);
  EXPECT_EQ(sweep.last.rate, 44100);
  EXPECT_EQ(sweep.last.Frames(), 44100 * 1510 / 1000);
  EXPECT_EQ(sweep.last.samples, SweepSound(SweepSlots(Tally(), 4)).samples);
  EXPECT_EQ(Told(), before) << "nothing is said while the tally sounds";

  sweep.Heard();
  EXPECT_EQ(form.mode(), Mode::kIdle);
  EXPECT_EQ(Told(), before + QStringList{TallyPeak(Tally())});
  EXPECT_EQ(Bar(7)->accessibleDescription(), description);
  EXPECT_EQ(sound.plays, 40) << "the sweep is not a toss";
}

TEST_F(TallySoundTest, WithNothingTalliedNothingPlaysAndThatIsSaid) {
  // Before any run, and after a run of none.
  Bar(3)->setFocus();
  QTest::keyClick(Bar(3), Qt::Key_Space);
  RunThenFocus("5", "0", 3);
  QTest::keyClick(Bar(3), Qt::Key_Space);
  EXPECT_EQ(sweep.plays, 0);
  EXPECT_EQ(form.mode(), Mode::kIdle);
  EXPECT_EQ(Told(), (QStringList{"しこうが ありません", "しこうが ありません", TallyHint(),
                                 "しこうが ありません"}));
}

// Each way of silencing a sweep: at once, with nothing said and no bar
// left marked.
TEST_F(TallySoundTest, SpaceEscapeAMoveOfTheFocusAndStartSilenceIt) {
  struct Case {
    const char* what;
    std::function<void(TallySoundTest&)> act;
    Mode after;
  };
  const Case cases[] = {
      {"Space", [](TallySoundTest& t) { QTest::keyClick(t.Bar(2), Qt::Key_Space); }, Mode::kIdle},
      {"Escape", [](TallySoundTest& t) { QTest::keyClick(t.Bar(2), Qt::Key_Escape); }, Mode::kIdle},
      {"Tab", [](TallySoundTest& t) { QTest::keyClick(t.Bar(2), Qt::Key_Tab); }, Mode::kIdle},
      // The sweep gives way to the next row's own note.
      {"Down", [](TallySoundTest& t) { QTest::keyClick(t.Bar(2), Qt::Key_Down); }, Mode::kSounding},
      {"a click on a box",
       [](TallySoundTest& t) { QTest::mouseClick(t.At<QLineEdit>(N::maisu), Qt::LeftButton); },
       Mode::kIdle},
      // Pressed as a screen reader presses it, without the focus.
      {"スタート", [](TallySoundTest& t) { t.At<QPushButton>(N::StartButton)->click(); },
       Mode::kRunning},
  };
  RunThenFocus("3", "20", 2);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Bar(2)->setFocus();
    const QStringList before = Told();
    const int stops = sweep.stops;
    QTest::keyClick(Bar(2), Qt::Key_Space);
    ASSERT_EQ(form.mode(), Mode::kSounding);
    // Into the first slot, so that a bar is marked.
    QTRY_VERIFY(!MarkedRows().empty());
    test.act(*this);
    EXPECT_EQ(sweep.stops, stops + 1);
    EXPECT_EQ(form.mode(), test.after);
    if (test.after == Mode::kSounding) {
      EXPECT_TRUE(sweep.playing());
      EXPECT_EQ(MarkedRows(), std::vector<int>{3});
      sweep.Heard();
      EXPECT_EQ(form.mode(), Mode::kIdle);
      EXPECT_TRUE(MarkedRows().empty());
      EXPECT_EQ(Told(), before) << "a step's note says nothing";
      continue;
    }
    EXPECT_FALSE(sweep.playing());
    EXPECT_TRUE(MarkedRows().empty());
    if (test.after == Mode::kRunning) {
      WaitForTheEnd();
      EXPECT_EQ(sound.plays, 40) << "スタート starts its run";
      EXPECT_EQ(Told().size(), before.size() + 1) << "the run's end alone is told";
    } else {
      EXPECT_EQ(Told(), before);
    }
  }
}

// After a run, each move among the bars plays the new row's note as the
// sweep has it, at once; at an edge the same row's again. Nothing before
// any run, for Tab, or during a run.
TEST_F(TallySoundTest, EachStepAmongTheBarsPlaysItsRowsNote) {
  Bar(5)->setFocus();
  QTest::keyClick(Bar(5), Qt::Key_Down);
  EXPECT_EQ(sweep.plays, 0) << "before any run";
  RunThenFocus("4", "20", 2);
  const auto sweepRows = SweepSlots(Tally(), 4);
  struct Step {
    Qt::Key key;
    int row;
  };
  const Step steps[] = {{Qt::Key_Down, 3}, {Qt::Key_Up, 2},   {Qt::Key_Home, 0},
                        {Qt::Key_Up, 0},   {Qt::Key_End, 10}, {Qt::Key_Down, 10}};
  int plays = sweep.plays;
  for (const Step& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.key);
    ASSERT_EQ(QApplication::focusWidget(), Bar(step.row));
    EXPECT_EQ(sweep.plays, ++plays) << "one note, cutting the one before";
    EXPECT_EQ(sweep.last.samples, SweepStep(sweepRows, step.row).samples) << step.row;
    EXPECT_EQ(MarkedRows(), std::vector<int>{step.row});
  }
  sweep.Heard();
  QTest::keyClick(Bar(10), Qt::Key_Tab);
  EXPECT_EQ(sweep.plays, plays) << "Tab plays nothing";
  // During a run the arrows are dropped.
  Bar(4)->setFocus();
  sound.during = [&] {
    if (sound.plays == 2) QTest::keyClick(Bar(4), Qt::Key_Down);
  };
  At<QPushButton>(N::StartButton)->click();
  WaitForTheEnd();
  EXPECT_EQ(sweep.plays, plays);
  EXPECT_EQ(QApplication::focusWidget(), Bar(4));
}

// ] and [ step the pace over 125 to 1000 ms a row, telling each, and at
// either end that it is one; a sweep then plays at it, and one under way
// goes on at the new pace from its next slot.
TEST_F(TallySoundTest, BracketsStepThePaceOfTheSweep) {
  RunThenFocus("4", "20", 2);
  struct Press {
    Qt::Key key;
    int slot;
    PaceEnd end;
  };
  const Press presses[] = {
      {Qt::Key_BracketRight, 177, PaceEnd::kNone},
      {Qt::Key_BracketRight, 125, PaceEnd::kFastest},
      {Qt::Key_BracketRight, 125, PaceEnd::kFastest},
      {Qt::Key_BracketLeft, 177, PaceEnd::kNone},
      {Qt::Key_BracketLeft, 250, PaceEnd::kNone},
      {Qt::Key_BracketLeft, 354, PaceEnd::kNone},
      {Qt::Key_BracketLeft, 500, PaceEnd::kNone},
      {Qt::Key_BracketLeft, 707, PaceEnd::kNone},
      {Qt::Key_BracketLeft, 1000, PaceEnd::kSlowest},
      {Qt::Key_BracketLeft, 1000, PaceEnd::kSlowest},
  };
  for (const Press& press : presses) {
    QTest::keyClick(Bar(2), press.key);
    EXPECT_EQ(Told().last(), SweepPaceWords(std::chrono::milliseconds{press.slot}, press.end));
  }
  // At 1000 ms a row, a sweep of five rows.
  QTest::keyClick(Bar(2), Qt::Key_Space);
  SweepPace slow;
  slow.slot = std::chrono::milliseconds{1000};
  EXPECT_EQ(sweep.last.samples,
            SweepSound(SweepSlots(Tally(), 4), SweepTimbre::kPlucked, slow).samples);
  // Into its first slot, then faster: the rest at once, at 707 ms a row.
  QTRY_VERIFY(!MarkedRows().empty());
  const int plays = sweep.plays;
  QTest::keyClick(Bar(2), Qt::Key_BracketRight);
  EXPECT_EQ(form.mode(), Mode::kSounding);
  ASSERT_EQ(sweep.plays, plays + 1);
  SweepPace rest;
  rest.slot = std::chrono::milliseconds{707};
  rest.lead = std::chrono::milliseconds{0};
  EXPECT_EQ(sweep.last.samples,
            SweepSound(SweepSlots(Tally(), 4), SweepTimbre::kPlucked, rest, 1).samples);
  sweep.Heard();
  EXPECT_EQ(form.mode(), Mode::kIdle);
}

// A Space held down sends its press again and again; only the first
// counts, or the sweep would stop at the first repeat and start at the next.
TEST_F(TallySoundTest, ASpaceHeldDownCountsOnce) {
  RunThenFocus("4", "20", 2);
  QTest::keyPress(Bar(2), Qt::Key_Space);
  ASSERT_EQ(form.mode(), Mode::kSounding);
  for (int i = 0; i < 5; ++i) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(Bar(2), &repeat);
  }
  QTest::keyRelease(Bar(2), Qt::Key_Space);
  EXPECT_EQ(form.mode(), Mode::kSounding);
  EXPECT_EQ(sweep.plays, 1);
  EXPECT_EQ(sweep.stops, 0);
}

TEST_F(TallySoundTest, DuringARunSpaceOnABarIsDropped) {
  Type(At<QLineEdit>(N::AutoTrialNum), "5");
  StartAndWait();
  Bar(4)->setFocus();
  sound.during = [&] {
    if (sound.plays == 2) QTest::keyClick(Bar(4), Qt::Key_Space);
  };
  // Pressed without moving the focus off the bar.
  At<QPushButton>(N::StartButton)->click();
  WaitForTheEnd();
  EXPECT_EQ(sweep.plays, 0);
  EXPECT_EQ(form.mode(), Mode::kIdle);
}

TEST_F(TallySoundTest, ArrowsHomeAndEndMoveAmongTheBarsWithoutGoingRound) {
  struct Case {
    int from;
    Qt::Key key;
    int to;
  };
  const Case cases[] = {
      {5, Qt::Key_Up, 4},     {5, Qt::Key_Left, 4},    {5, Qt::Key_Down, 6}, {5, Qt::Key_Right, 6},
      {5, Qt::Key_Home, 0},   {5, Qt::Key_End, 10},    {0, Qt::Key_Up, 0},   {0, Qt::Key_Left, 0},
      {10, Qt::Key_Down, 10}, {10, Qt::Key_Right, 10},
  };
  for (const Case& test : cases) {
    Bar(test.from)->setFocus();
    QTest::keyClick(Bar(test.from), test.key);
    EXPECT_EQ(QApplication::focusWidget(), Bar(test.to))
        << "from " << test.from << " by key " << std::hex << test.key;
  }
  // A key with a modifier is not the bars' own.
  Bar(5)->setFocus();
  QTest::keyClick(Bar(5), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), Bar(5));
}

// Row by row in order, each marked in its slot alone, and the window as it
// was once the sweep is over: pixel for pixel.
TEST_F(TallySoundTest, TheSoundingRowsBarIsMarkedAndTheWindowIsAsBeforeAfterwards) {
  RunThenFocus("3", "8", 0);
  const QImage before = SteadyLook();
  QTest::keyClick(Bar(0), Qt::Key_Space);
  std::vector<int> seen;
  bool one = true;
  QImage marked;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        const std::vector<int> now = MarkedRows();
        one = one && now.size() <= 1;
        if (now.size() == 1 && (seen.empty() || seen.back() != now[0])) {
          seen.push_back(now[0]);
          if (now[0] == 1) marked = form.grab().toImage();
        }
        return seen.size() == 4 && now.empty();
      }(),
      5000);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(one) << "one bar at a time";

  // Marked, bar 1 is lighter where it is drawn and pale yellow elsewhere;
  // the other bars are as they were.
  ASSERT_FALSE(marked.isNull());
  const qreal ratio = marked.devicePixelRatio();
  for (int row = 0; row < kTallyRows; ++row) {
    const QRect inside(Bar(row)->mapTo(&form, Bar(row)->contentsRect().topLeft()),
                       Bar(row)->contentsRect().size());
    const QRect pixels((QPointF(inside.topLeft()) * ratio).toPoint(),
                       (QSizeF(inside.size()) * ratio).toSize());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
      for (int x = pixels.left(); x <= pixels.right(); ++x) {
        const QColor was = before.pixelColor(x, y);
        const QColor shown = marked.pixelColor(x, y);
        const QColor expected = row != 1           ? was
                                : was == Qt::white ? QColor(255, 242, 170)
                                                   : QColor(255, 175, 175);
        ASSERT_EQ(shown, expected) << "bar " << row << " at " << x << "," << y;
      }
    }
  }

  sweep.Heard();
  EXPECT_EQ(form.grab().toImage(), before);
  // Silenced as well as ended.
  QTest::keyClick(Bar(0), Qt::Key_Space);
  QTRY_VERIFY(!MarkedRows().empty());
  QTest::keyClick(Bar(0), Qt::Key_Escape);
  EXPECT_EQ(form.grab().toImage(), before);
}

}  // namespace
}  // namespace morvesta::testing
