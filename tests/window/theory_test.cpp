// The tally against the theory, from the keyboard: M shows the theory on
// the bars and in their readings, T sounds it, I compares the tally with
// it in words, Ctrl+C copies the tally with it; in each of the window's
// states.

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <vector>

#include "platform/binomial_theory.h"
#include "platform/sound/tally_sweep.h"
#include "tests/window/form_fixture.h"
#include "tests/window/told.h"
#include "window/accessibility/spoken_words.h"

namespace morvesta::testing {
namespace {

using N = ControlName;
using Mode = FormState::Mode;

// The summary for a peaked tally, a tie and nothing, word for word.
TEST(TallyComparisonTest, TellsTheFiguresBesideTheTheorysAndThePeak) {
  const std::array<std::int16_t, kTallyRows> peaked{0, 1, 4, 11, 20, 25, 20, 11, 4, 1, 0};
  const std::array<std::int16_t, kTallyRows> tied{0, 2, 2};
  const std::array<std::int16_t, kTallyRows> none{};
  EXPECT_EQ(TallyComparison(peaked, 10),
            "しこう 97かい こうか 10まい へいきん 5てん0 0まい りろんち 5てん0 0まい "
            "ひょうじゅんへんさ 1てん5 5まい りろんち 1てん5 8まい "
            "おもて 5まいが いちばん おおく 25かいです");
  EXPECT_EQ(TallyComparison(tied, 2),
            "しこう 4かい こうか 2まい へいきん 1てん5 0まい りろんち 1てん0 0まい "
            "ひょうじゅんへんさ 0てん5 0まい りろんち 0てん7 1まい "
            "おもて 1まいと 2まいが いちばん おおく それぞれ 2かいです");
  EXPECT_EQ(TallyComparison(none, 5),
            "しこうが ありません こうか 5まいの りろんち へいきん 2てん5 0まい "
            "ひょうじゅんへんさ 1てん1 2まい");
}

class TheoryTest : public FormTest {
 public:
  using FormTest::At;
  PictureBox* Bar(int row) const { return At<PictureBox>(N::CounterBar, row); }
  QStringList Told() { return testing::Told(form); }
  std::span<const std::int16_t> Tally() const {
    return std::span(form.experiment().HeadTally).first<kTallyRows>();
  }

  // A run to its end, and the focus on bar `row`, with the bars' hint
  // told.
  void RunThenFocus(const char* coins, const char* trials, int row) {
    Type(At<QLineEdit>(N::maisu), coins);
    Type(At<QLineEdit>(N::AutoTrialNum), trials);
    StartAndWait();
    FocusBar(row);
  }
  void FocusBar(int row) {
    Bar(row)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Bar(row));
    QCoreApplication::processEvents();
  }
  // A run whose toss `at` calls `during`, with the focus where it is.
  void RunWith(int at, const std::function<void()>& during) {
    bool called = false;
    sound.during = [this, at, during, &called, from = sound.plays] {
      if (sound.plays - from != at) return;
      called = true;
      during();
    };
    At<QPushButton>(N::StartButton)->click();
    WaitForTheEnd();
    sound.during = nullptr;
    EXPECT_TRUE(called) << "toss " << at << " came";
  }

  // The rows whose bar shows the theory's line, at the columns of the
  // inner area where it is drawn.
  std::vector<std::pair<int, int>> Lines() {
    const QColor line(32, 32, 96);
    std::vector<std::pair<int, int>> lines;
    const Look look(&form);
    for (int row = 0; row < kTallyRows; ++row) {
      const QRect inside = Bar(row)->contentsRect();
      const QPoint origin = Bar(row)->mapTo(&form, inside.topLeft());
      for (int x = 0; x < inside.width(); ++x) {
        bool whole = true;
        for (int y = 0; y < inside.height(); ++y)
          whole = whole && look.At(origin + QPoint(x, y)) == line;
        if (whole) lines.push_back({row, x});
      }
    }
    return lines;
  }
};

// The fixture's run: 7 trials of 10 coins, rows 4, 6 and 7 with 2, 4 and 1.
TEST_F(TheoryTest, MShowsTheTheoryOnTheBarsAndInTheirReadingsAndTakesItAway) {
  RunThenFocus("2", "7", 1);
  const QImage before = form.grab().toImage();
  const QString reading = Bar(1)->reading();
  const QStringList told = Told();

  QTest::keyClick(Bar(1), Qt::Key_M);
  EXPECT_EQ(form.state().theoryShown(), 2);
  EXPECT_EQ(Told(), told + QStringList{"りろんちを ひょうじしました"});
  // 323 pixels across: the line's two columns end where a bar of the
  // share would, 80, 161 and 80; rows past the coins have none.
  ASSERT_EQ(Bar(0)->contentsRect().width(), 323);
  EXPECT_EQ(Lines(), (std::vector<std::pair<int, int>>{
                         {0, 79}, {0, 80}, {1, 160}, {1, 161}, {2, 79}, {2, 80}}));
  EXPECT_EQ(Bar(1)->reading(), reading + " りろんち 0てん5 0");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Bar(9))->text(QAccessible::Name),
            Bar(9)->reading());
  EXPECT_TRUE(Bar(9)->reading().endsWith(" りろんち 0てん0 0"));

  QTest::keyClick(Bar(1), Qt::Key_M);
  EXPECT_EQ(form.state().theoryShown(), std::nullopt);
  EXPECT_EQ(Told().last(), "りろんちを けしました");
  EXPECT_EQ(Bar(1)->reading(), reading);
  EXPECT_EQ(form.grab().toImage(), before) << "pixel for pixel as before";
}

TEST_F(TheoryTest, TheMarksAreOnDuringARunAndMoveToTheCoinsOfTheNext) {
  // Before any run, the coin box's 10 coins; with one that no run could
  // read, nothing and why.
  FocusBar(5);
  Type(At<QLineEdit>(N::maisu), "40000");
  FocusBar(5);
  QTest::keyClick(Bar(5), Qt::Key_M);
  EXPECT_EQ(form.state().theoryShown(), std::nullopt);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Told().last(), CoinsOutOfRange());
  Type(At<QLineEdit>(N::maisu), "10");
  FocusBar(5);
  QTest::keyClick(Bar(5), Qt::Key_M);
  EXPECT_EQ(form.state().theoryShown(), 10);
  EXPECT_EQ(Lines().size(), 22u) << "every row of ten coins";
  // Until a run has tossed, they follow the box.
  Type(At<QLineEdit>(N::maisu), "3");
  EXPECT_EQ(form.state().theoryShown(), 3);
  EXPECT_EQ(Lines().size(), 8u);
  Type(At<QLineEdit>(N::maisu), "10");

  // Off and on again during a run, the bars growing.
  Type(At<QLineEdit>(N::AutoTrialNum), "6");
  FocusBar(5);
  RunWith(2, [&] { QTest::keyClick(Bar(5), Qt::Key_M); });
  EXPECT_EQ(form.state().theoryShown(), std::nullopt);
  RunWith(3, [&] {
    QTest::keyClick(Bar(5), Qt::Key_M);
    EXPECT_TRUE(form.running());
    EXPECT_EQ(form.state().theoryShown(), 10);
  });
  // A run of other coins moves them before its first toss.
  Type(At<QLineEdit>(N::maisu), "1");
  Type(At<QLineEdit>(N::AutoTrialNum), "4");
  FocusBar(5);
  RunWith(1, [&] { EXPECT_EQ(form.state().theoryShown(), 1); });
  EXPECT_EQ(Lines(), (std::vector<std::pair<int, int>>{{0, 160}, {0, 161}, {1, 160}, {1, 161}}));
  EXPECT_TRUE(Bar(0)->reading().endsWith(" りろんち 0てん5 0"));
}

TEST_F(TheoryTest, TSoundsTheTheoryBowedOnTheTallysScaleAndEndsWithTheComparison) {
  RunThenFocus("4", "40", 2);
  const QStringList told = Told();
  QTest::keyClick(Bar(2), Qt::Key_T);
  ASSERT_EQ(form.mode(), Mode::kSounding);
  ASSERT_EQ(sweep.plays, 1);
  const BinomialTheory theory = TheoryOf(4);
  std::vector<double> expected;
  for (double share : theory.share) expected.push_back(share * 40);
  EXPECT_EQ(sweep.last.samples,
            SweepSound(TheorySweepSlots(Tally(), 4, expected), SweepTimbre::kBowed).samples);
  EXPECT_EQ(sweep.last.Frames(), 44100 * 1510 / 1000) << "rows 0 to 4, as Space's";
  // Each row's bar in its slot, at the length of its share.
  std::vector<std::pair<int, double>> seen;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        for (int row = 0; row < kTallyRows; ++row) {
          const auto share = Bar(row)->theoryMarked();
          if (share && (seen.empty() || seen.back().first != row)) seen.push_back({row, *share});
        }
        return seen.size() == 5;
      }(),
      5000);
  EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{
                      {0, 0.0625}, {1, 0.25}, {2, 0.375}, {3, 0.25}, {4, 0.0625}}));
  EXPECT_EQ(Told(), told) << "nothing said while it sounds";
  sweep.Heard();
  EXPECT_EQ(form.mode(), Mode::kIdle);
  EXPECT_EQ(Told().last(), TallyComparison(Tally(), 4));
  for (int row = 0; row < kTallyRows; ++row) EXPECT_FALSE(Bar(row)->theoryMarked()) << row;

  // T again silences it, as Space does, and Escape too.
  for (Qt::Key key : {Qt::Key_T, Qt::Key_Escape, Qt::Key_Space}) {
    QTest::keyClick(Bar(2), Qt::Key_T);
    ASSERT_EQ(form.mode(), Mode::kSounding);
    QTest::keyClick(Bar(2), key);
    EXPECT_EQ(form.mode(), Mode::kIdle) << key;
    EXPECT_FALSE(sweep.playing());
  }
}

TEST_F(TheoryTest, TBeforeAnyRunSoundsTheBoxsCoinsAndDuringARunIsDropped) {
  Type(At<QLineEdit>(N::maisu), "3");
  FocusBar(0);
  QTest::keyClick(Bar(0), Qt::Key_T);
  ASSERT_EQ(sweep.plays, 1);
  const std::vector<double> shares = {0.125, 0.375, 0.375, 0.125};
  EXPECT_EQ(sweep.last.samples,
            SweepSound(TheorySweepSlots(Tally(), 3, shares), SweepTimbre::kBowed).samples);
  sweep.Heard();
  EXPECT_EQ(Told().last(), TallyComparison(Tally(), 3));
  EXPECT_TRUE(Told().last().startsWith("しこうが ありません"));

  Type(At<QLineEdit>(N::AutoTrialNum), "3");
  FocusBar(0);
  RunWith(2, [&] { QTest::keyClick(Bar(0), Qt::Key_T); });
  EXPECT_EQ(sweep.plays, 1);
}

TEST_F(TheoryTest, IComparesWhenIdleOrSoundingAndIsDroppedDuringARun) {
  FocusBar(6);
  QTest::keyClick(Bar(6), Qt::Key_I);
  EXPECT_EQ(Told().last(),
            "しこうが ありません こうか 10まいの りろんち へいきん 5てん0 0まい "
            "ひょうじゅんへんさ 1てん5 8まい");
  Type(At<QLineEdit>(N::AutoTrialNum), "7");
  FocusBar(6);
  const int before = static_cast<int>(Told().size());
  RunWith(3, [&] { QTest::keyClick(Bar(6), Qt::Key_I); });
  EXPECT_EQ(Told().size(), before + 1) << "the run's end alone";
  QTest::keyClick(Bar(6), Qt::Key_I);
  EXPECT_EQ(Told().last(),
            "しこう 7かい こうか 10まい へいきん 5てん5 7まい りろんち 5てん0 0まい "
            "ひょうじゅんへんさ 1てん0 5まい りろんち 1てん5 8まい "
            "おもて 6まいが いちばん おおく 4かいです");
  QTest::keyClick(Bar(6), Qt::Key_Space);
  QTest::keyClick(Bar(6), Qt::Key_I);
  EXPECT_EQ(form.mode(), Mode::kSounding) << "I tells without silencing";
  EXPECT_EQ(Told().last(), TallyComparison(Tally(), 10));
}

// The clipboard's two formats read back as cells.
std::vector<QStringList> PlainCells() {
  std::vector<QStringList> cells;
  const QString text = QGuiApplication::clipboard()->mimeData()->text();
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
    cells.push_back(line.split(u'\t'));
  return cells;
}
std::vector<QStringList> HtmlCells() {
  std::vector<QStringList> cells;
  const QString html = QGuiApplication::clipboard()->mimeData()->html();
  static const QRegularExpression row("<tr>(.*?)</tr>");
  static const QRegularExpression cell("<t[hd]>(.*?)</t[hd]>");
  for (auto r = row.globalMatch(html); r.hasNext();) {
    QStringList line;
    const QString inside = r.next().captured(1);
    for (auto c = cell.globalMatch(inside); c.hasNext();) line << c.next().captured(1);
    cells.push_back(line);
  }
  return cells;
}

TEST_F(TheoryTest, CtrlCOutsideTheBoxesCopiesTheTallyWithTheTheorysShares) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("before");
  // Nothing tallied: nothing copied, and that is said.
  FocusBar(0);
  QTest::keyClick(Bar(0), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "before");
  EXPECT_EQ(Told().last(), "しこうが ありません");

  Type(At<QLineEdit>(N::AutoTrialNum), "7");
  StartAndWait();
  const std::vector<QStringList> expected = {
      {"表の枚数", "回数", "確率", "理論確率"},
      {"0", "0", "0.00", "0.0010"},
      {"1", "0", "0.00", "0.0098"},
      {"2", "0", "0.00", "0.0439"},
      {"3", "0", "0.00", "0.1172"},
      {"4", "2", "0.29", "0.2051"},
      {"5", "0", "0.00", "0.2461"},
      {"6", "4", "0.57", "0.2051"},
      {"7", "1", "0.14", "0.1172"},
      {"8", "0", "0.00", "0.0439"},
      {"9", "0", "0.00", "0.0098"},
      {"10", "0", "0.00", "0.0010"},
  };
  for (QWidget* where : {static_cast<QWidget*>(Bar(4)), At(N::StartButton), At(N::ExitButton)}) {
    SCOPED_TRACE(where->objectName().toStdString());
    clipboard->setText("before");
    where->setFocus();
    QTest::keyClick(where, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(PlainCells(), expected);
    EXPECT_EQ(HtmlCells(), expected);
    EXPECT_EQ(Told().last(), "ひょうを コピーしました");
  }
  // A box keeps its own copy.
  auto* box = At<QLineEdit>(N::maisu);
  box->setFocus();
  box->selectAll();
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "10");

  // During a run, the tally so far: its counts add up to the trials done.
  FocusBar(4);
  int done = 0;
  RunWith(4, [&] {
    QTest::keyClick(Bar(4), Qt::Key_C, Qt::ControlModifier);

    done = form.experiment().TrialsDone;
  });
  const std::vector<QStringList> cells = PlainCells();
  ASSERT_EQ(cells.size(), 12u);
  int sum = 0;
  for (std::size_t r = 1; r < cells.size(); ++r) sum += cells[r][1].toInt();
  EXPECT_EQ(sum, done);
  EXPECT_EQ(done, 3) << "copied before the fourth toss was recorded";
}

}  // namespace
}  // namespace morvesta::testing
