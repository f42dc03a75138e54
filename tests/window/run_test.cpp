// Runs started by a real click, read back from the widgets as drawn; the
// overflow message; input during a run; and the ways the program ends,
// by the mouse, the keyboard, the window manager and a signal.
#include <QAccessible>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <array>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/window/form_fixture.h"
#include "window/close_on_terminate.h"

namespace morvesta::testing {
namespace {

const QColor kBarRed(255, 96, 96);

QString Spoken(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

using N = ControlName;

// A run as the pinned random sequence plays it out (see UniformRandom).
struct RunCase {
  const char* trials;  // typed into 試行回数
  const char* coins;   // typed into 硬貨の枚数
  int tosses;
  const char* trialsAfter;  // 試行回数 once the run is over
  // Row by row, 0 to 10 heads: the count and the share as shown, and the
  // device pixels of the bar's middle row that are red, at 96 dpi and at
  // twice that.
  std::array<const char*, 11> counts, shares;
  std::array<int, 11> red, redAtTwice;
  const char* faces;  // what the coin boxes show, in order; the others show なし
};

void PrintTo(const RunCase& run, std::ostream* out) {
  *out << run.trials << " trials of " << run.coins << " coins";
}

class RunTest : public FormTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, ClickOnStartRunsAndShowsTheTally) {
  const RunCase& run = GetParam();
  Type(At<QLineEdit>(N::AutoTrialNum), run.trials);
  Type(At<QLineEdit>(N::maisu), run.coins);
  StartAndWait();

  EXPECT_EQ(sound.plays, run.tosses);
  EXPECT_EQ(sound.rests, 1) << "the device could not sleep after the run";
  EXPECT_EQ(At<QLineEdit>(N::AutoTrialNum)->text().toStdString(), run.trialsAfter);
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(At<QLabel>(N::CountText, k)->text().toStdString(), run.counts[k]);
    EXPECT_EQ(At<QLabel>(N::ProbBox, k)->text().toStdString(), run.shares[k]);
    // The bar, as drawn: from the left edge to its end, edges included.
    auto* bar = At<PictureBox>(N::CounterBar, k);
    const Look look(bar);
    const QRect inner = bar->contentsRect();
    const int red = look.CountInRow(inner.center().y(), kBarRed);
    EXPECT_EQ(red, look.ratio() == 2 ? run.redAtTwice[k] : run.red[k]);
    EXPECT_EQ(look.At(inner.topLeft()) == kBarRed, red > 0);
  }
  const QString faces = QString::fromUtf8(run.faces);
  for (int i = 0; i < 10; ++i) {
    const QString face = i < faces.size() ? faces.mid(i, 1) : QString();
    EXPECT_EQ(Spoken(At<ImageBox>(N::CoinPic, i)), face == u"表"   ? "おもて"
                                                   : face == u"裏" ? "うら"
                                                                   : "なし")
        << i;
  }
}

// The bars' inner area is 323 pixels, 4845 twips, wide; a bar ends in the
// pixel that holds its end, 4845 / planned * count twips from the left.
const RunCase kRuns[] = {
    // 9 of 20 trials end at 2180.25 twips, in pixel 145 (2180.25 / 15 =
    // 145.35), or 290 at twice the density: 146 or 291 pixels red.
    {"20",
     "10",
     20,
     " 20",
     {"0", "0", " 2", "0", " 3", " 3", " 9", " 2", " 1", "0", "0"},
     {"0.00", "0.00", "0.10", "0.00", "0.15", "0.15", "0.45", "0.10", "0.05", "0.00", "0.00"},
     {0, 0, 33, 0, 49, 49, 146, 33, 17, 0, 0},
     {0, 0, 65, 0, 97, 97, 291, 65, 33, 0, 0},
     "裏裏表裏裏裏裏表裏裏"},
    // The first nine draws, 0.8147 0.1355 0.9058, 0.8350 0.1270 0.9689 and
    // 0.9134 0.2210 0.6324, show heads, tails, heads three times: all three
    // trials in the row of 2, whose bar fills the box.
    {"3",
     "3",
     3,
     " 3",
     {"0", "0", " 3", "0", "0", "0", "0", "0", "0", "0", "0"},
     {"0.00", "0.00", "1.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
     {0, 0, 323, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 646, 0, 0, 0, 0, 0, 0, 0, 0},
     "表裏表"},
    // No number is no trial: the box keeps what was typed.
    {"abc",
     "10",
     0,
     "abc",
     {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
     {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
     {},
     {},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Counts, RunTest, ::testing::ValuesIn(kRuns));

TEST_F(FormTest, OnePlannedTrialDrawsOneFullWidthBar) {
  Type(At<QLineEdit>(N::AutoTrialNum), "1");
  StartAndWait();
  // The first ten draws, 0.8147 0.1355 0.9058 0.8350 0.1270 0.9689 0.9134
  // 0.2210 0.6324 0.3082, show six heads.
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(At<QLabel>(N::CountText, k)->text(), k == 6 ? " 1" : "0") << k;
  }
  EXPECT_EQ(At<QLabel>(N::ProbBox, 6)->text(), "1.00");
  auto* bar = At<PictureBox>(N::CounterBar, 6);
  const Look look(bar);
  const QRect inner = bar->contentsRect();
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    EXPECT_EQ(look.CountInRow(y, kBarRed), look.ratio() == 2 ? 646 : 323);
  }
  EXPECT_EQ(At<QLineEdit>(N::AutoTrialNum)->text(), " 1");
}

// What the next message box said.
struct MessageSeen {
  QString title, text;
  bool modal = false;
};

// Answers the next message box with OK, noting what it said; `onShown`
// runs while it shows.
void AnswerNextMessage(MessageSeen& seen, std::function<void()> onShown = {}) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &seen, onShown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->windowTitle(), box->text(), box->isModal()};
    if (onShown) onShown();
    box->button(QMessageBox::Ok)->click();
    poll->deleteLater();
  });
  poll->start(10);
}

struct OverflowCase {
  const char* trials;
  const char* coins;
  int tossesBeforeFailure;
};

void PrintTo(const OverflowCase& run, std::ostream* out) {
  *out << run.trials << " trials of " << run.coins << " coins";
}

class OverflowTest : public FormTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowTest, ShowsTheRangeThenTheWindowGoesOn) {
  Type(At<QLineEdit>(N::AutoTrialNum), GetParam().trials);
  Type(At<QLineEdit>(N::maisu), GetParam().coins);
  MessageSeen seen;
  int restsBeforeMessage = -1;
  AnswerNextMessage(seen, [&] { restsBeforeMessage = sound.rests; });
  StartAndWait();

  EXPECT_EQ(seen.title, "Morvesta");
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.text.contains("-32768") && seen.text.contains("32767"));
  EXPECT_TRUE(seen.text.contains("範囲"));
  EXPECT_FALSE(form.running());
  EXPECT_EQ(sound.plays, GetParam().tossesBeforeFailure);
  EXPECT_EQ(restsBeforeMessage, 1) << "the device stays awake while the message shows";
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(At<QLabel>(N::CountText, k)->text(), "0");

  Type(At<QLineEdit>(N::AutoTrialNum), "2");
  Type(At<QLineEdit>(N::maisu), "10");
  StartAndWait();
  EXPECT_EQ(sound.plays, 2);
  EXPECT_EQ(At<QLineEdit>(N::AutoTrialNum)->text(), " 2");
}

INSTANTIATE_TEST_SUITE_P(Boxes, OverflowTest,
                         ::testing::Values(OverflowCase{"40000", "10", 0},
                                           OverflowCase{"5", "40000", 0}));

// Receives one posted event, to show that the run lets events through.
// Ignores every other event.
class Probe final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    delivered = true;
    return true;
  }
  bool delivered = false;
};

void PostClick(QWidget* widget) {
  const QPointF centre = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(centre);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
  }
}

TEST_F(FormTest, InputDuringARunIsDroppedNotHeld) {
  Type(At<QLineEdit>(N::AutoTrialNum), "3");
  Probe probe;
  bool answered = false;
  sound.during = [&] {
    // What came with the first toss has been handled by the second.
    if (sound.plays == 2) answered = probe.delivered;
    // Given while the sound plays: a click, a second click that the event
    // loop delivers after this, and typing.
    QTest::mouseClick(At<QPushButton>(N::StartButton), Qt::LeftButton);
    PostClick(At<QPushButton>(N::StartButton));
    QTest::keyClicks(At<QLineEdit>(N::maisu), "5");
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
  };
  StartAndWait();
  sound.during = nullptr;
  // Whatever was posted during the run and still held would be handed on
  // before an event posted now.
  Probe after;
  QCoreApplication::postEvent(&after, new QEvent(QEvent::User));
  ASSERT_TRUE(QTest::qWaitFor([&] { return after.delivered; }));

  EXPECT_TRUE(answered) << "the window held its events until the run's end";
  EXPECT_FALSE(form.running());
  EXPECT_EQ(sound.plays, 3);
  EXPECT_EQ(At<QLineEdit>(N::maisu)->text(), "10");
  EXPECT_EQ(At<QLineEdit>(N::AutoTrialNum)->text(), " 3");
  // Idle again, the window takes input as before.
  Type(At<QLineEdit>(N::maisu), "2");
  EXPECT_EQ(At<QLineEdit>(N::maisu)->text(), "2");
}

// Ends the loop with an odd code if the program does not end it first.
// Gone with `test`: left running, it would end whatever loop a later test
// runs five seconds on, and leave every nested loop after it ending at once.
void FailAfterFiveSeconds(QObject* test) {
  QTimer::singleShot(5000, test, [] { QApplication::exit(7); });
}

TEST_F(FormTest, ExitButtonEndsTheProgramWhenIdle) {
  QTimer::singleShot(0, [&] { QTest::mouseClick(At<QPushButton>(N::ExitButton), Qt::LeftButton); });
  FailAfterFiveSeconds(&form);
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(FormTest, ClosingTheWindowEndsTheProgramWhenIdle) {
  QTimer::singleShot(0, [&] { QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent); });
  FailAfterFiveSeconds(&form);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form.isVisible());
}

// What ends a run of 1000 at its second toss. Each must end the program
// there and then, with status 0, rather than let the run go on to its end.
enum class Ending { kExitClick, kCloseRequest, kTerminateSignal, kKeyOnExitButton };

struct EndingCase {
  const char* name;
  Ending ending;
  Qt::Key key = Qt::Key_unknown;  // on 終了, for kKeyOnExitButton
};

void PrintTo(const EndingCase& ending, std::ostream* out) {
  *out << ending.name;
}

class EndingDeathTest : public FormTest, public ::testing::WithParamInterface<EndingCase> {
 protected:
  void EndTheRun() {
    switch (GetParam().ending) {
      case Ending::kExitClick:
        QTest::mouseClick(At<QPushButton>(N::ExitButton), Qt::LeftButton);
        break;
      case Ending::kCloseRequest:
        QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
        break;
      case Ending::kTerminateSignal: std::raise(SIGTERM); break;
      case Ending::kKeyOnExitButton:
        // Tab from スタート to 終了, then the key on it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), GetParam().key);
        break;
    }
  }
};

TEST_P(EndingDeathTest, DuringARunEndsAtOnce) {
  const Ending ending = GetParam().ending;
  EXPECT_EXIT(
      {
        std::optional<CloseOnTerminate> closeOnTerminate;
        if (ending == Ending::kTerminateSignal) closeOnTerminate.emplace();
        Type(At<QLineEdit>(N::AutoTrialNum), "1000");
        sound.during = [&] {
          if (sound.plays == 2) EndTheRun();
        };
        if (ending == Ending::kKeyOnExitButton) {
          // The keyboard all the way: Space on a focused スタート.
          At<QPushButton>(N::StartButton)->setFocus();
          QTest::keyClick(At<QPushButton>(N::StartButton), Qt::Key_Space);
          WaitForTheEnd();
        } else {
          StartAndWait();
        }
        std::exit(3);  // the run went on to its end
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingDeathTest,
    ::testing::Values(EndingCase{"ExitButtonClicked", Ending::kExitClick},
                      EndingCase{"CloseRequested", Ending::kCloseRequest},
                      EndingCase{"TerminateSignal", Ending::kTerminateSignal},
                      EndingCase{"SpaceOnExitButton", Ending::kKeyOnExitButton, Qt::Key_Space},
                      EndingCase{"ReturnOnExitButton", Ending::kKeyOnExitButton, Qt::Key_Return}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvesta::testing
