// The keyboard as on other desktops: Enter presses a focused button, and
// during a run only the way to 終了 is open.
#include <QInputMethodEvent>
#include <QTest>

#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

using N = ControlName;

struct PressCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int tosses;
};

void PrintTo(const PressCase& press, std::ostream* out) {
  *out << press.name;
}

class PressTest : public FormTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, KeyOnAFocusedStartButton) {
  Type(At<QLineEdit>(N::AutoTrialNum), "2");
  auto* start = At<QPushButton>(N::StartButton);
  start->setFocus();
  QTest::keyClick(start, GetParam().key, GetParam().modifiers);
  WaitForTheEnd();
  EXPECT_EQ(sound.plays, GetParam().tosses);
}

INSTANTIATE_TEST_SUITE_P(Keys, PressTest,
                         ::testing::Values(PressCase{"Return", Qt::Key_Return, Qt::NoModifier, 2},
                                           PressCase{"Enter", Qt::Key_Enter, Qt::KeypadModifier, 2},
                                           PressCase{"Space", Qt::Key_Space, Qt::NoModifier, 2},
                                           PressCase{"Ctrl+Return", Qt::Key_Return,
                                                     Qt::ControlModifier, 0}));

TEST_F(FormTest, DuringARunTabMovesTheFocusAndOtherKeysAreDropped) {
  Type(At<QLineEdit>(N::AutoTrialNum), "3");
  auto* start = At<QPushButton>(N::StartButton);
  start->setFocus();
  QWidget* focusAfterTab = nullptr;
  QWidget* focusAfterBacktab = nullptr;
  sound.during = [&] {
    if (sound.plays != 1) return;
    QTest::keyClick(start, Qt::Key_Return);  // a second run, if it got through
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    focusAfterTab = QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    focusAfterBacktab = QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "7");
  };
  QTest::keyClick(start, Qt::Key_Space);
  WaitForTheEnd();
  EXPECT_EQ(sound.plays, 3);
  EXPECT_EQ(focusAfterTab, At<QPushButton>(N::ExitButton));
  EXPECT_EQ(focusAfterBacktab, start);
  EXPECT_EQ(QApplication::focusWidget(), At<QLineEdit>(N::maisu));
  EXPECT_EQ(At<QLineEdit>(N::maisu)->text(), "10");
}

// Whether an input method may compose into `box`: asked as the platform's
// input method asks it.
bool Composable(QWidget* box) {
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QCoreApplication::sendEvent(box, &query);
  return query.value(Qt::ImEnabled).toBool();
}

// An input method composing into a box during a run gets nowhere: the box
// takes no composition, what the input method sends is dropped, and once
// the run is over the boxes hold what the run left and show nothing more.
TEST_F(FormTest, AnInputMethodDuringARunLeavesNothingInTheBoxes) {
  auto* coins = At<QLineEdit>(N::maisu);
  auto* trials = At<QLineEdit>(N::AutoTrialNum);
  Type(trials, "3");
  // A cursor that does not blink, so that two looks at a box compare.
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  coins->setFocus();
  const QImage coinsBefore = coins->grab().toImage();
  bool composable = true;
  sound.during = [&] {
    if (sound.plays != 1) return;
    // Tabbed into a box, as a user may, and typing with an input method:
    // "go" in hiragana shows ご as a composition, which the next key
    // would commit. The focus stays in 硬貨の枚数.
    for (QLineEdit* box : {trials, coins}) {
      box->setFocus();
      composable = composable && Composable(box);
      QInputMethodEvent preedit(QStringLiteral("ご"), {});
      QCoreApplication::sendEvent(box, &preedit);
    }
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("５"));
    QCoreApplication::sendEvent(trials, &commit);
  };
  At<QPushButton>(N::StartButton)->click();
  WaitForTheEnd();

  EXPECT_FALSE(composable) << "an input method may compose into a box during a run";
  EXPECT_EQ(sound.plays, 3);
  EXPECT_EQ(coins->text(), "10");
  EXPECT_EQ(trials->text(), " 3");
  // Drawn as before the run: no composition is left showing in it.
  ASSERT_EQ(QApplication::focusWidget(), coins);
  EXPECT_EQ(coins->grab().toImage(), coinsBefore);
  EXPECT_TRUE(Composable(coins));
  QApplication::setCursorFlashTime(flashTime);
}

}  // namespace
}  // namespace morvesta::testing
