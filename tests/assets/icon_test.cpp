// The bar-chart icon: the ICO file bar for bar against the design table,
// its format, and the desktop's PNG sizes against the ICO.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/assets/asset_test_support.h"

namespace morvesta::testing {
namespace {

// One bar of the icon as designed, written out apart from the drawing code
// so the two can disagree.
struct DesignBar {
  int first_column, last_column, top_row;  // every bar ends on row 30
  QRgb colour;
};

constexpr QRgb kYellow = qRgb(255, 255, 0), kRed = qRgb(255, 0, 0), kCyan = qRgb(0, 255, 255);
constexpr QRgb kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

constexpr std::array<DesignBar, 9> kDesign{{
    {4, 5, 28, kYellow},
    {7, 8, 25, kRed},
    {10, 11, 20, kCyan},
    {13, 14, 14, kBlue},
    {16, 17, 6, kCyan},
    {19, 20, 14, kRed},
    {22, 23, 20, kYellow},
    {25, 26, 25, kGreen},
    {28, 29, 28, kCyan},
}};

// The design as 32 × 32 pixels: a bar colour, or 0 for transparent.
QRgb DesignPixel(int x, int y) {
  for (const DesignBar& bar : kDesign)
    if (x >= bar.first_column && x <= bar.last_column && y >= bar.top_row && y <= 30)
      return bar.colour;
  return 0;
}

QRgb Seen(const QImage& image, int x, int y) {
  const QRgb c = image.pixel(x, y);
  return qAlpha(c) == 0 ? 0 : c;
}

std::uint32_t Le32(const QByteArray& b, int at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}
std::uint32_t Le16(const QByteArray& b, int at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

TEST(IcoIcon, BarsColoursAndTransparencyAsDesigned) {
  const QImage icon = LoadAsset("morvesta.ico");
  ASSERT_EQ(icon.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb c = icon.pixel(x, y);
      ASSERT_TRUE(qAlpha(c) == 0 || qAlpha(c) == 255) << x << "," << y;
      ASSERT_EQ(Seen(icon, x, y), DesignPixel(x, y)) << "at " << x << "," << y;
    }
  }
}

TEST(IcoIcon, OneSixteenColourImageWithItsMask) {
  QFile file(AssetPath("morvesta.ico"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray b = file.readAll();
  ASSERT_EQ(b.size(), 766);
  EXPECT_EQ(Le16(b, 2), 1u);  // an icon
  EXPECT_EQ(Le16(b, 4), 1u);  // holding one image
  EXPECT_EQ(static_cast<std::uint8_t>(b[6]), 32);
  EXPECT_EQ(static_cast<std::uint8_t>(b[7]), 32);
  EXPECT_EQ(static_cast<std::uint8_t>(b[8]), 16);
  EXPECT_EQ(Le16(b, 12), 4u);
  EXPECT_EQ(Le32(b, 14), 744u);
  ASSERT_EQ(Le32(b, 18), 22u);
  EXPECT_EQ(Le32(b, 22), 40u);
  EXPECT_EQ(Le32(b, 26), 32u);
  EXPECT_EQ(Le32(b, 30), 64u);  // colour image and mask
  EXPECT_EQ(Le16(b, 36), 4u);
  EXPECT_EQ(Le32(b, 38), 0u);  // uncompressed
  const std::array<QRgb, 16> standard{
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  for (int i = 0; i < 16; ++i) {
    const int at = 62 + 4 * i;  // blue, green, red, unused
    EXPECT_EQ(qRgb(static_cast<std::uint8_t>(b[at + 2]), static_cast<std::uint8_t>(b[at + 1]),
                   static_cast<std::uint8_t>(b[at])),
              standard[i])
        << "palette entry " << i;
  }
  // The mask, rows bottom-up: set exactly where the design is transparent.
  const int mask = 22 + 40 + 64 + 32 * 16;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool bit = static_cast<std::uint8_t>(b[mask + (31 - y) * 4 + x / 8]) & (0x80 >> x % 8);
      ASSERT_EQ(bit, DesignPixel(x, y) == 0) << "mask at " << x << "," << y;
    }
  }
}

QImage Hicolor(int size) {
  return LoadAsset(QString("hicolor/%1x%1/apps/morvesta.png").arg(size));
}

TEST(HicolorIcons, MultiplesOf32RepeatTheIcoPixels) {
  const QImage ico = LoadAsset("morvesta.ico");
  for (int size : {32, 64, 128, 256}) {
    const QImage png = Hicolor(size);
    ASSERT_EQ(png.size(), QSize(size, size)) << size;
    const int k = size / 32;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        ASSERT_EQ(Seen(png, x, y), Seen(ico, x / k, y / k)) << size << " at " << x << "," << y;
  }
}

// A bar as found in an icon by scanning its columns; whether it is the right
// one is for the test to say.
struct FoundBar {
  QRgb colour;
  int left, width, top, bottom;
};

std::vector<FoundBar> FindBars(const QImage& image) {
  std::vector<FoundBar> bars;
  for (int x = 0; x < image.width(); ++x) {
    int top = -1, bottom = -1;
    QRgb colour = 0;
    for (int y = 0; y < image.height(); ++y) {
      const QRgb c = Seen(image, x, y);
      if (c == 0) continue;
      if (top < 0) top = y, colour = c;
      EXPECT_EQ(c, colour) << "one colour per column, at " << x << "," << y;
      EXPECT_EQ(bottom < 0 || bottom == y, true) << "gap in column " << x;
      bottom = y + 1;
    }
    if (top < 0) continue;
    if (!bars.empty() && bars.back().left + bars.back().width == x &&
        bars.back().colour == colour && bars.back().top == top) {
      ++bars.back().width;
      EXPECT_EQ(bars.back().bottom, bottom);
    } else {
      bars.push_back({colour, x, 1, top, bottom});
    }
  }
  return bars;
}

TEST(HicolorIcons, EverySizeShowsTheNineBarsWithoutBlur) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage png = Hicolor(size);
    ASSERT_EQ(png.size(), QSize(size, size));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) ASSERT_TRUE(qAlpha(png.pixel(x, y)) % 255 == 0);
    const std::vector<FoundBar> bars = FindBars(png);
    ASSERT_EQ(bars.size(), kDesign.size());
    for (size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i].colour, kDesign[i].colour) << "bar " << i + 1;
      EXPECT_EQ(bars[i].width, bars[0].width) << "bar " << i + 1;
      EXPECT_EQ(bars[i].bottom, bars[0].bottom) << "bar " << i + 1;
      // Bell-shaped and symmetric, as the design.
      EXPECT_EQ(bars[i].top, bars[8 - i].top) << "bar " << i + 1;
      if (i > 0 && i <= 4) {
        EXPECT_LT(bars[i].top, bars[i - 1].top) << "bar " << i + 1;
      }
      if (i > 0) {
        EXPECT_EQ(bars[i].left - bars[i - 1].left, bars[1].left - bars[0].left);
      }
    }
    // The bottom row stays transparent, as row 31 of the design.
    EXPECT_LT(bars[0].bottom, size);
    // Centred like the design, within a pixel of its place.
    const double centre = (bars[0].left + bars[8].left + bars[8].width) / 2.0;
    EXPECT_NEAR(centre / size, 17.0 / 32, 1.0 / 16);
  }
}

}  // namespace
}  // namespace morvesta::testing
