// The keyboard as on other desktops: Enter presses a focused button, and
// during a run only the way to 終了 is open.
#include <QTest>
#include <cstdlib>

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
  sound.during = [&](const std::function<void()>&) {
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
  EXPECT_EQ(sound.plays, 3);
  EXPECT_EQ(focusAfterTab, At<QPushButton>(N::ExitButton));
  EXPECT_EQ(focusAfterBacktab, start);
  EXPECT_EQ(QApplication::focusWidget(), At<QLineEdit>(N::maisu));
  EXPECT_EQ(At<QLineEdit>(N::maisu)->text(), "10");
}

using KeyboardDeathTest = FormTest;

TEST_F(KeyboardDeathTest, SpaceOrEnterOnExitButtonDuringARunEndsAtOnce) {
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    EXPECT_EXIT(
        {
          Type(At<QLineEdit>(N::AutoTrialNum), "1000");
          // Tab from スタート to 終了, then the key on it.
          sound.during = [&](const std::function<void()>&) {
            if (sound.plays != 2) return;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), key);
          };
          At<QPushButton>(N::StartButton)->setFocus();
          QTest::keyClick(At<QPushButton>(N::StartButton), Qt::Key_Space);
          std::exit(3);  // the run went on to its end
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace morvesta::testing
