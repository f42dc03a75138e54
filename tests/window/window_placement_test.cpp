// Where the window opens: at the layout's place where it fits there, moved
// just enough where it does not, and on a small screen with every box and
// button of Frame1 in reach.
#include "window/window_placement.h"

#include <QScreen>
#include <vector>

#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

// The client area as the layout places it: 1110, 1395 twips, 9960 × 4680.
const QRect kLaidOut(74, 93, 664, 312);

TEST(KeepInsideTest, AWindowThatFitsStaysAtTheLayoutsPlace) {
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 1024, 768)), kLaidOut);
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 738, 405)), kLaidOut) << "exactly fits";
}

TEST(KeepInsideTest, PastTheRightEdgeItMovesLeftJustEnough) {
  // 1400 × 900 pixels at a scale of 2.
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 700, 450)), QRect(36, 93, 664, 312));
}

TEST(KeepInsideTest, PastTheBottomItMovesUpJustEnough) {
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 800, 380)), QRect(74, 68, 664, 312));
}

TEST(KeepInsideTest, APanelAtTheTopKeepsItBelowThePanel) {
  // 1366 × 768 at a scale of 2, with a 32-pixel panel along the top.
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 16, 683, 368)), QRect(19, 72, 664, 312));
  EXPECT_EQ(KeepInside(QRect(74, 5, 664, 312), QRect(0, 16, 1024, 600)), QRect(74, 16, 664, 312));
}

TEST(KeepInsideTest, LargerThanTheAreaItStartsAtTheAreasCorner) {
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 640, 300)), QRect(0, 0, 664, 312));
  // A dock on the left: the area starts 48 pixels in.
  EXPECT_EQ(KeepInside(kLaidOut, QRect(48, 0, 600, 300)), QRect(48, 0, 664, 312));
}

TEST(KeepInsideTest, EachDirectionOnItsOwn) {
  // Too wide but not too tall: at the left edge, at its own height.
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 640, 450)), QRect(0, 93, 664, 312));
  // Too tall but not too wide: at the top, at its own left.
  EXPECT_EQ(KeepInside(kLaidOut, QRect(0, 0, 1024, 300)), QRect(74, 0, 664, 312));
}

TEST(KeepInsideTest, OnASecondScreenItKeepsToThatScreen) {
  const QRect right(1920, 0, 700, 450);
  EXPECT_EQ(KeepInside(kLaidOut.translated(1920, 0), right), QRect(1956, 93, 664, 312));
}

// Run only on a screen of 700 × 450 device-independent pixels: 700 × 450
// at a scale of 1, and 1400 × 900 at a scale of 2 (tests/window/screens).
using SmallScreenTest = FormTest;

TEST_F(SmallScreenTest, TheWindowMovesLeftUntilFrame1IsOnTheScreen) {
  const QRect area = form.screen()->availableGeometry();
  ASSERT_EQ(area, QRect(0, 0, 700, 450)) << "not the small screen of this test";
  EXPECT_EQ(form.geometry(), QRect(36, 93, 664, 312));
  const std::vector<QWidget*> frame1 = {At(ControlName::maisu), At(ControlName::AutoTrialNum),
                                        At(ControlName::StartButton), At(ControlName::ExitButton)};
  for (QWidget* control : frame1) {
    const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_TRUE(area.contains(onScreen)) << control->objectName().toStdString();
  }
  const QRect whole(form.mapToGlobal(QPoint(0, 0)), form.size());
  EXPECT_TRUE(area.contains(whole));
}

}  // namespace
}  // namespace morvesta::testing
