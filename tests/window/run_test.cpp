// Runs started by a real click, read back from the widgets as drawn; the
// overflow message; input during a run; and the ways the program ends.
#include <QAccessible>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <cmath>
#include <string>

#include "platform/value_steps.h"
#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

const QColor kBarRed(255, 96, 96);

QString Spoken(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

struct RunCase {
  const char* trials;  // typed into 試行回数
  const char* coins;   // typed into 硬貨の枚数
  int expectedTrials;
  int expectedCoins;
};

void PrintTo(const RunCase& run, std::ostream* out) {
  *out << run.trials << " trials of " << run.coins << " coins";
}

class RunTest : public FormTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, ClickOnStartRunsAndShowsTheTally) {
  const RunCase& run = GetParam();
  Type(c.autoTrialNum, run.trials);
  Type(c.maisu, run.coins);
  Start();

  EXPECT_FALSE(form.running());
  EXPECT_EQ(sound.plays, run.expectedTrials);
  EXPECT_EQ(sound.rests, 1) << "the device could not sleep after the run";
  const int planned = run.expectedTrials;
  if (planned > 0) {
    EXPECT_EQ(c.autoTrialNum->text().toStdString(), SignBlankText(planned));
  } else {
    EXPECT_EQ(c.autoTrialNum->text(), run.trials);
  }
  int total = 0;
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    const int count = c.countText[k]->text().toInt();
    total += count;
    if (k > run.expectedCoins || count == 0) {
      EXPECT_EQ(c.countText[k]->text(), "0");
      EXPECT_EQ(c.probBox[k]->text(), "0.00");
    } else {
      EXPECT_EQ(c.countText[k]->text().toStdString(), SignBlankText(count));
      EXPECT_EQ(c.probBox[k]->text().toStdString(),
                FormatHundredths(static_cast<float>(count) / static_cast<float>(planned)));
    }
    // The bar, as drawn: from the left edge to x2 of its row, edges included.
    PictureBox* bar = c.counterBar[k];
    const Look look(bar);
    const QRect inner = bar->contentsRect();
    const int innerPixels = static_cast<int>(inner.width() * look.ratio());
    int expected = 0;
    if (count > 0) {
      const float x2 = bar->DrawingWidth() / static_cast<float>(planned) * count;
      expected = std::min(static_cast<int>(std::floor(x2 * look.ratio() / 15)) + 1, innerPixels);
    }
    const int red = look.CountInRow(inner.center().y(), kBarRed);
    EXPECT_NEAR(red, expected, 1);
    EXPECT_EQ(look.At(inner.topLeft()) == kBarRed, count > 0);
  }
  EXPECT_EQ(total, planned);
  for (int i = 0; i < 10; ++i) {
    const QString face = Spoken(c.coinPic[i]);
    if (planned > 0 && i < run.expectedCoins) {
      EXPECT_TRUE(face == "表" || face == "裏") << i;
    } else {
      EXPECT_EQ(face, "なし") << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, RunTest,
                         ::testing::Values(RunCase{"20", "10", 20, 10}, RunCase{"3", "3", 3, 3},
                                           RunCase{"abc", "10", 0, 10}));

TEST_F(FormTest, OnePlannedTrialDrawsOneFullWidthBar) {
  Type(c.autoTrialNum, "1");
  Start();
  int full = -1;
  for (int k = 0; k <= 10; ++k) {
    if (c.countText[k]->text() == " 1") full = k;
  }
  ASSERT_GE(full, 0);
  EXPECT_EQ(c.probBox[full]->text(), "1.00");
  const Look look(c.counterBar[full]);
  const QRect inner = c.counterBar[full]->contentsRect();
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    EXPECT_EQ(look.CountInRow(y, kBarRed), static_cast<int>(inner.width() * look.ratio()));
  }
  EXPECT_EQ(c.autoTrialNum->text(), " 1");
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
  Type(c.autoTrialNum, GetParam().trials);
  Type(c.maisu, GetParam().coins);
  MessageSeen seen;
  int restsBeforeMessage = -1;
  AnswerNextMessage(seen, [&] { restsBeforeMessage = sound.rests; });
  Start();

  EXPECT_EQ(seen.title, "Morvesta");
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.text.contains("-32768") && seen.text.contains("32767"));
  EXPECT_TRUE(seen.text.contains("範囲"));
  EXPECT_FALSE(form.running());
  EXPECT_EQ(sound.plays, GetParam().tossesBeforeFailure);
  EXPECT_EQ(restsBeforeMessage, 1) << "the device stays awake while the message shows";
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(c.countText[k]->text(), "0");

  Type(c.autoTrialNum, "2");
  Type(c.maisu, "10");
  Start();
  EXPECT_EQ(sound.plays, 2);
  EXPECT_EQ(c.autoTrialNum->text(), " 2");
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
  Type(c.autoTrialNum, "3");
  Probe probe;
  bool pumped = false;
  sound.during = [&](const std::function<void()>& keepAlive) {
    // Given while the sound plays: a click, a second click that only the
    // run's own end could deliver, and typing.
    QTest::mouseClick(c.startButton, Qt::LeftButton);
    PostClick(c.startButton);
    QTest::keyClicks(c.maisu, "5");
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    if (sound.plays == 1) {
      keepAlive();
      pumped = probe.delivered;
    }
  };
  Start();
  sound.during = nullptr;
  QTest::qWait(50);

  EXPECT_TRUE(pumped);
  EXPECT_EQ(sound.plays, 3);
  EXPECT_EQ(c.maisu->text(), "10");
  EXPECT_EQ(c.autoTrialNum->text(), " 3");
  // Idle again, the window takes input as before.
  Type(c.maisu, "2");
  EXPECT_EQ(c.maisu->text(), "2");
}

// Ends the loop with an odd code if the program does not end it first.
void FailAfterFiveSeconds() {
  QTimer::singleShot(5000, [] { QApplication::exit(7); });
}

TEST_F(FormTest, ExitButtonEndsTheProgramWhenIdle) {
  QTimer::singleShot(0, [&] { QTest::mouseClick(c.exitButton, Qt::LeftButton); });
  FailAfterFiveSeconds();
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(FormTest, ClosingTheWindowEndsTheProgramWhenIdle) {
  QTimer::singleShot(0, [&] { QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent); });
  FailAfterFiveSeconds();
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form.isVisible());
}

using FormDeathTest = FormTest;

TEST_F(FormDeathTest, ExitButtonDuringARunEndsAtOnce) {
  EXPECT_EXIT(
      {
        Type(c.autoTrialNum, "1000");
        sound.during = [&](const std::function<void()>&) {
          if (sound.plays == 2) QTest::mouseClick(c.exitButton, Qt::LeftButton);
        };
        Start();
        std::exit(3);  // the run went on to its end
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FormDeathTest, CloseRequestDuringARunEndsAtOnce) {
  EXPECT_EXIT(
      {
        Type(c.autoTrialNum, "1000");
        sound.during = [&](const std::function<void()>& keepAlive) {
          if (sound.plays != 2) return;
          QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
          keepAlive();
        };
        Start();
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvesta::testing
