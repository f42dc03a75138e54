// Drawing on a bar box in twips: what gets covered, what a clear leaves.
#include "window/picture_box.h"

#include <gtest/gtest.h>

namespace morvesta::testing {
namespace {

constexpr Colour kRed = 0x6060FF;

// Device pixels of the drawing that hold `colour`.
int Covered(const PictureBox& box, Colour colour) {
  const QImage& image = box.Drawing();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == ToQColor(colour);
  }
  return count;
}

class PictureBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.setGeometry(124, 32, 327, 12);
    box.Clear();
  }
  int pixels() const { return box.Drawing().width() * box.Drawing().height(); }
  int rows() const { return box.Drawing().height(); }

  PictureBox box{nullptr, 0xFFFFFF};
};

// 327 by 12 pixels less the border of 2 on every side: 323 by 8 pixels,
// 4845 by 120 twips, drawn in as many device pixels or twice as many each way.
TEST_F(PictureBoxTest, DrawingAreaIsTheInnerAreaInTwips) {
  EXPECT_EQ(box.contentsRect(), QRect(2, 2, 323, 8));
  EXPECT_EQ(box.DrawingWidth(), 4845);
  EXPECT_EQ(box.DrawingHeight(), 120);
  const bool twice = box.Drawing().devicePixelRatio() == 2;
  EXPECT_EQ(box.Drawing().size(), twice ? QSize(646, 16) : QSize(323, 8));
}

TEST_F(PictureBoxTest, FullBoxCoversAllAndClearLeavesOnlyTheBackColour) {
  box.FillBox(0, 0, 4845, 120, kRed);
  EXPECT_EQ(Covered(box, kRed), pixels());
  box.Clear();
  EXPECT_EQ(Covered(box, 0xFFFFFF), pixels());
}

TEST_F(PictureBoxTest, BoxesCoverEveryPixelTheyTouch) {
  struct Case {
    float x1, x2;
    int columns, columnsAtTwice;  // device pixels at 96 and at 192 dpi
  };
  const float w = 4845;
  const Case cases[] = {
      {0, 0, 1, 1},          // thinner than a pixel: one column still shows
      {0, 15, 2, 3},         // edges included
      {0, 14.9f, 1, 2},      //
      {30, 0, 3, 5},         // corners in either order
      {0, w * 2, 323, 646},  // beyond the box: clipped
      {w + 30, w + 60, 0, 0},
  };
  const bool twice = box.Drawing().devicePixelRatio() == 2;
  for (const Case& test : cases) {
    box.Clear();
    box.FillBox(test.x1, 0, test.x2, 120, kRed);
    EXPECT_EQ(Covered(box, kRed), (twice ? test.columnsAtTwice : test.columns) * rows())
        << test.x1 << " to " << test.x2;
  }
}

}  // namespace
}  // namespace morvesta::testing
