// What the program itself gets: the pictures and icons built into it, and
// the choice between the two picture sizes by the screen's pixel ratio.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "assets/picture_resources.h"
#include "assets/pixel_file.h"
#include "tests/assets/asset_test_support.h"

namespace morvesta::testing {
namespace {

// Each picture is carried as its committed file's pixels, the icon file as
// its bytes.
TEST(BuiltInResources, CarryTheCommittedFiles) {
  const std::pair<const char*, const char*> kPictures[] = {
      {":/pictures/heads.pixels", "heads.bmp"},
      {":/pictures/tails.pixels", "tails.bmp"},
      {":/pictures/blank.pixels", "blank.bmp"},
      {":/pictures/heads@2x.pixels", "heads@2x.bmp"},
      {":/pictures/tails@2x.pixels", "tails@2x.bmp"},
      {":/pictures/blank@2x.pixels", "blank@2x.bmp"},
      {":/icons/morvesta-16.pixels", "hicolor/16x16/apps/morvesta.png"},
      {":/icons/morvesta-32.pixels", "hicolor/32x32/apps/morvesta.png"},
      {":/icons/morvesta-48.pixels", "hicolor/48x48/apps/morvesta.png"},
      {":/icons/morvesta-64.pixels", "hicolor/64x64/apps/morvesta.png"},
      {":/icons/morvesta-128.pixels", "hicolor/128x128/apps/morvesta.png"},
      {":/icons/morvesta-256.pixels", "hicolor/256x256/apps/morvesta.png"},
  };
  for (const auto& [resource, file] : kPictures) {
    // A resource that is missing reads as an empty array, which decodes to a null image, so absent
    // and malformed data both stop at the next assertion.
    const QImage built_in = DecodePixelFile(ReadAll(resource));
    ASSERT_FALSE(built_in.isNull()) << resource << " is missing";
    const QImage committed = LoadAsset(file);
    ASSERT_FALSE(committed.isNull()) << file;
    // QImage compares unequal when formats differ, so both sides go to ARGB32 first. Pixels
    // carried premultiplied lose any colour under zero alpha, so a committed file must hold zero
    // there to match.
    EXPECT_TRUE(built_in.convertToFormat(QImage::Format_ARGB32) ==
                committed.convertToFormat(QImage::Format_ARGB32))
        << resource;
  }
  const QByteArray ico = ReadAll(":/icons/morvesta.ico");
  // ReadAll also gives an empty array on failure; without this check two failed reads would
  // compare equal.
  EXPECT_FALSE(ico.isEmpty());
  EXPECT_TRUE(ico == ReadAll(AssetPath("morvesta.ico")));
}

// A screen's pixel ratio and the picture it should get; the loading is
// LoadCoinPicture's.
struct RatioCase {
  qreal screen_ratio;
  // Side of the square picture in its own pixels, before any pixel ratio is applied.
  int device_pixels;
  const char* suffix;
};

TEST(LoadCoinPicture, PicksTheSizeForTheScreen) {
  // These pin the switch to the large picture above 1.25 and no later than 1.5. A ratio of 3.0
  // still gets 128 pixels.
  const RatioCase kCases[] = {
      {1.0, 64, ""}, {1.25, 64, ""}, {1.5, 128, "@2x"}, {2.0, 128, "@2x"}, {3.0, 128, "@2x"}};
  const std::pair<CoinPicture, const char*> kPictures[] = {
      {CoinPicture::Heads, "heads"}, {CoinPicture::Tails, "tails"}, {CoinPicture::Blank, "blank"}};
  for (const RatioCase& c : kCases) {
    for (const auto& [which, name] : kPictures) {
      SCOPED_TRACE(std::string(name) + " at ratio " + std::to_string(c.screen_ratio));
      // The pixmap's own ratio must follow the picture, not the screen: at 1.5 the 128-pixel
      // picture needs ratio 2 to lay out as 64, since 128 / 1.5 would give about 85.
      const QPixmap pixmap = LoadCoinPicture(which, c.screen_ratio);
      ASSERT_EQ(pixmap.size(), QSize(c.device_pixels, c.device_pixels));
      // Laid out as 64 × 64 whatever the screen.
      EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(64, 64));
      const QImage want = LoadAsset(QString("%1%2.bmp").arg(name, c.suffix));
      EXPECT_TRUE(pixmap.toImage().convertToFormat(QImage::Format_RGB32) ==
                  want.convertToFormat(QImage::Format_RGB32));
    }
  }
}

TEST(MorvestaIcon, OffersEveryDesktopSizeAndThe32IsTheIco) {
  const QIcon icon = MorvestaIcon();
  ASSERT_FALSE(icon.isNull());
  QList<QSize> sizes = icon.availableSizes();
  for (int size : {16, 32, 48, 64, 128, 256}) {
    // QIcon can shrink a larger picture to fill a request, so the pixmap check below would not by
    // itself show that this size is present.
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // Asking at ratio 1.0 keeps the result at size × size pixels whatever screen the test runs on.
    EXPECT_TRUE(SameIcon(icon.pixmap(QSize(size, size), 1.0).toImage(),
                         LoadAsset(QStringLiteral("hicolor/%1x%1/apps/morvesta.png").arg(size))))
        << size;
  }
  EXPECT_TRUE(SameIcon(icon.pixmap(QSize(32, 32), 1.0).toImage(), LoadAsset("morvesta.ico")));
}

}  // namespace
}  // namespace morvesta::testing
