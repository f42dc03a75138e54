// The form the pictures are carried in: what goes in comes out pixel for
// pixel, and anything else comes out as no picture at all.
#include "assets/pixel_file.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

namespace morvesta::testing {
namespace {

QImage Sample(QImage::Format format, bool see_through) {
  QImage image(5, 3, format);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = see_through && x == 0 ? 0 : see_through && x == 1 ? 128 : 255;
      image.setPixelColor(x, y, QColor(40 * x, 70 * y, 200, alpha));
    }
  }
  return image;
}

TEST(PixelFile, GivesBackEveryPixelInTheFormItWasCarriedIn) {
  const QImage opaque = Sample(QImage::Format_RGB888, false);
  const QImage opaque_back = DecodePixelFile(EncodePixelFile(opaque));
  EXPECT_EQ(opaque_back.format(), QImage::Format_RGB32);
  EXPECT_TRUE(opaque_back == opaque.convertToFormat(QImage::Format_RGB32));

  const QImage clear = Sample(QImage::Format_ARGB32, true);
  const QByteArray bytes = EncodePixelFile(clear);
  // 16 bytes of header, then four for each of the 5 by 3 pixels.
  EXPECT_EQ(bytes.size(), 76);
  EXPECT_EQ(bytes.left(4), "MVPX");
  const QImage clear_back = DecodePixelFile(bytes);
  EXPECT_EQ(clear_back.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_TRUE(clear_back == clear.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // The first pixel, stored little-endian as QImage holds it: (0, 0, 200)
  // fully transparent, which premultiplied is all zero; the third opaque.
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 16), 0u);
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 16 + 8), 0xFF5000C8u);
}

TEST(PixelFile, NothingElseIsTakenForAPicture) {
  const QByteArray good = EncodePixelFile(Sample(QImage::Format_RGB32, false));
  ASSERT_FALSE(DecodePixelFile(good).isNull());
  auto with = [&good](int offset, quint32 value) {
    QByteArray bytes = good;
    qToLittleEndian<quint32>(value, bytes.data() + offset);
    return bytes;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } kCases[] = {
      {"nothing", QByteArray()},
      {"a header cut short", good.left(15)},
      {"another magic", with(0, 0x58505646)},
      {"one byte missing", good.chopped(1)},
      {"one byte too many", good + '\0'},
      {"no width", with(4, 0)},
      {"a width beyond the largest side", with(4, 4097)},
      {"a height that overflows 32 bits", with(8, 0x40000001)},
      {"an 8-bit format", with(12, QImage::Format_Indexed8)},
      {"a format Qt does not know", with(12, 0xFFFF)},
  };
  for (const auto& c : kCases) EXPECT_TRUE(DecodePixelFile(c.bytes).isNull()) << c.what;
  EXPECT_TRUE(EncodePixelFile(QImage()).isEmpty());
}

}  // namespace
}  // namespace morvesta::testing
