// Facts about the committed coin pictures, read back through Qt's own BMP
// reader as the program reads them: place, colours, light and lettering.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/assets/asset_test_support.h"

namespace morvesta::testing {
namespace {

// One committed coin picture and what it should show; the facts themselves
// are the tests' below.
struct CoinCase {
  const char* file;
  int scale;
  QRgb body;
  int letter_groups;  // columns of raised lettering, counted left to right
};

void PrintTo(const CoinCase& c, std::ostream* os) {
  *os << c.file;
}

// Loads one coin picture and measures it in 64-pixel units whatever its
// scale; each test checks one fact.
class CoinPictureTest : public ::testing::TestWithParam<CoinCase> {
 protected:
  void SetUp() override {
    image_ = LoadAsset(GetParam().file);
    ASSERT_FALSE(image_.isNull()) << "cannot read " << GetParam().file;
    s_ = GetParam().scale;
  }

  // Distance of a point, in 64-pixel units, from the disc's centre.
  double Radius(double x, double y) const { return std::hypot(x / s_ - 32.0, y / s_ - 32.0); }

  QRgb At(int x, int y) const { return image_.pixel(x, y); }

  QImage image_;
  int s_ = 1;
};

TEST_P(CoinPictureTest, DiscSpansPixels7To56OnPaintedBlack) {
  ASSERT_EQ(image_.size(), QSize(64 * s_, 64 * s_));
  EXPECT_FALSE(image_.hasAlphaChannel());
  int left = image_.width(), right = -1, top = image_.height(), bottom = -1;
  for (int y = 0; y < image_.height(); ++y) {
    for (int x = 0; x < image_.width(); ++x) {
      ASSERT_EQ(qAlpha(At(x, y)), 255);
      // A pixel whose square lies wholly outside the disc is pure black.
      const double nx = std::clamp(32.0 * s_, double(x), x + 1.0);
      const double ny = std::clamp(32.0 * s_, double(y), y + 1.0);
      if (Radius(nx, ny) >= 25.0) {
        ASSERT_TRUE(IsPureBlack(At(x, y))) << "at " << x << "," << y;
      }
      if (!IsPureBlack(At(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_EQ(left, 7 * s_);
  EXPECT_EQ(right, 57 * s_ - 1);
  EXPECT_EQ(top, 7 * s_);
  EXPECT_EQ(bottom, 57 * s_ - 1);
}

TEST_P(CoinPictureTest, EdgeIsAntiAliased) {
  // Pixels that the circle cuts should show part coverage, not a hard step.
  int cut = 0, partial = 0;
  for (int y = 0; y < image_.height(); ++y) {
    for (int x = 0; x < image_.width(); ++x) {
      const double near = Radius(std::clamp(32.0 * s_, double(x), x + 1.0),
                                 std::clamp(32.0 * s_, double(y), y + 1.0));
      const double far = Radius(x + (x < 32 * s_ ? 0.0 : 1.0), y + (y < 32 * s_ ? 0.0 : 1.0));
      if (near >= 24.9 || far <= 25.1) continue;
      ++cut;
      const double inward = Luma(At(x + (x < 32 * s_ ? 2 : -2), y + (y < 32 * s_ ? 2 : -2)));
      const double here = Luma(At(x, y));
      if (here > 0 && here < 0.85 * inward) ++partial;
    }
  }
  ASSERT_GT(cut, 40 * s_);
  EXPECT_GT(partial, cut / 2) << partial << " of " << cut;
}

TEST_P(CoinPictureTest, BodyColourAwayFromTheLight) {
  // Below the lettering and towards the lower right the face settles to its
  // body colour.
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = 46 * s_; y < 50 * s_; ++y) {
    for (int x = 27 * s_; x < 38 * s_; ++x, ++n) {
      EXPECT_LT(Distance(At(x, y), GetParam().body), 20) << "at " << x << "," << y;
      r += qRed(At(x, y)), g += qGreen(At(x, y)), b += qBlue(At(x, y));
    }
  }
  EXPECT_LT(Distance(qRgb(r / n, g / n, b / n), GetParam().body), 8);
}

TEST_P(CoinPictureTest, SmallWhiteHighlightUpperLeft) {
  const double body = Luma(GetParam().body);
  double brightest = 0;
  for (int y = 11 * s_; y < 16 * s_; ++y)
    for (int x = 16 * s_; x < 21 * s_; ++x) brightest = std::max(brightest, Luma(At(x, y)));
  EXPECT_GT(brightest, 235);
  // It is small: a few pixels further into the face the light has fallen well off.
  EXPECT_LT(Luma(At(25 * s_, 20 * s_)), brightest - 40);
  EXPECT_GT(Luma(At(25 * s_, 20 * s_)), body);
}

TEST_P(CoinPictureTest, LightRimAlongTheLowerRightEdge) {
  const double body = Luma(GetParam().body);
  for (double angle : {20.0, 45.0, 70.0}) {
    // The brightest pixel of the outer 3 pixels within a few degrees.
    double rim = 0;
    for (int y = 32 * s_; y < 64 * s_; ++y) {
      for (int x = 32 * s_; x < 64 * s_; ++x) {
        const double r = Radius(x + 0.5, y + 0.5);
        const double a = std::atan2(y + 0.5 - 32 * s_, x + 0.5 - 32 * s_) * 180 / std::numbers::pi;
        if (r > 22 && r < 25 && std::abs(a - angle) < 4) rim = std::max(rim, Luma(At(x, y)));
      }
    }
    EXPECT_GT(rim, body + 25) << "rim at " << angle << " degrees";
    const double c = std::cos(angle * std::numbers::pi / 180);
    const double sn = std::sin(angle * std::numbers::pi / 180);
    const double inside = Luma(At(int((32 + 19 * c) * s_), int((32 + 19 * sn) * s_)));
    EXPECT_LT(std::abs(inside - body), 10) << "face inside the rim at " << angle;
  }
}

TEST_P(CoinPictureTest, RaisedLettersWithDarkEdgesInTheirPlace) {
  // Light pixels of the lettering, away from the highlight and the rim.
  const double body = Luma(GetParam().body);
  std::vector<bool> lit_column(image_.width(), false);
  double sum_y = 0;
  int lit = 0, dark = 0;
  for (int y = 22 * s_; y < 46 * s_; ++y) {
    for (int x = 0; x < image_.width(); ++x) {
      if (Radius(x + 0.5, y + 0.5) >= 21.0) continue;
      const double l = Luma(At(x, y));
      if (l > body + 60) {
        lit_column[x] = true;
        sum_y += y, ++lit;
      }
      if (l < 0.6 * body) ++dark;
    }
  }
  ASSERT_GT(lit, 40 * s_ * s_);
  EXPECT_GT(dark, lit / 4) << "the letters need dark edges";
  int groups = 0, first = -1, last = -1;
  for (int x = 0; x < image_.width(); ++x) {
    if (lit_column[x] && (x == 0 || !lit_column[x - 1])) ++groups;
    if (lit_column[x]) last = x, first = first < 0 ? x : first;
  }
  EXPECT_EQ(groups, GetParam().letter_groups);
  const double mean_y = sum_y / lit / s_;
  if (GetParam().letter_groups == 6) {
    // Nippon: across the middle.
    EXPECT_LT(first, 15 * s_);
    EXPECT_GT(last, 49 * s_);
    EXPECT_NEAR((first + last + 1) / 2.0 / s_, 32, 2);
    EXPECT_NEAR(mean_y, 32, 3);
  } else {
    // 100: in the right half, a little below the centre line.
    EXPECT_GE(first, 32 * s_);
    EXPECT_GT(mean_y, 33);
    EXPECT_LT(mean_y, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinPictureTest,
                         ::testing::Values(CoinCase{"heads.bmp", 1, qRgb(102, 102, 157), 6},
                                           CoinCase{"heads@2x.bmp", 2, qRgb(102, 102, 157), 6},
                                           CoinCase{"tails.bmp", 1, qRgb(147, 147, 85), 3},
                                           CoinCase{"tails@2x.bmp", 2, qRgb(147, 147, 85), 3}));

TEST(CoinPictureSizes, LargeOnesAreTheSameDrawingAtTwiceTheResolution) {
  // Each 2 × 2 block of the large picture averages to about the small one's
  // pixel, so a high-resolution screen shows the same coin, only sharper.
  for (const char* name : {"heads", "tails", "blank"}) {
    const QImage small = LoadAsset(QString("%1.bmp").arg(name));
    const QImage large = LoadAsset(QString("%1@2x.bmp").arg(name));
    ASSERT_EQ(small.size(), QSize(64, 64)) << name;
    ASSERT_EQ(large.size(), QSize(128, 128)) << name;
    double total = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        double r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
          const QRgb c = large.pixel(2 * x + k % 2, 2 * y + k / 2);
          r += qRed(c) / 4.0, g += qGreen(c) / 4.0, b += qBlue(c) / 4.0;
        }
        total += Distance(qRgb(int(r), int(g), int(b)), small.pixel(x, y));
      }
    }
    EXPECT_LT(total / 4096, 6) << name;
  }
}

TEST(BlankPicture, EveryPixelIsNearBlack) {
  for (const char* file : {"blank.bmp", "blank@2x.bmp"}) {
    const QImage image = LoadAsset(file);
    const int size = QString(file).contains("@2x") ? 128 : 64;
    ASSERT_EQ(image.size(), QSize(size, size)) << file;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(1, 1, 1)) << file;
  }
}

}  // namespace
}  // namespace morvesta::testing
