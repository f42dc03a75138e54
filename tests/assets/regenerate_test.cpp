// The committed pictures are what the drawing program makes today, byte for
// byte, and its encoders refuse what their formats cannot hold.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "assets/coin_art.h"
#include "assets/image_files.h"
#include "tests/assets/asset_test_support.h"

namespace morvesta::testing {
namespace {

TEST(DrawAssets, RegeneratedFilesEqualTheCommittedOnes) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  QProcess run;
  // waitForFinished also returns false when the program could not be started, so a wrong path
  // fails here at once. Its limit is in milliseconds, two minutes in all.
  run.start(QStringLiteral(DRAW_ASSETS_PROGRAM), {out.path()});
  ASSERT_TRUE(run.waitForFinished(120000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

  // The names are kept relative to the output directory so that the same string finds the
  // committed file below. Sorting is needed because a directory is walked in no fixed order.
  QStringList made;
  for (QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    made << QDir(out.path()).relativeFilePath(it.next());
  made.sort();
  QStringList expected{"blank.bmp",    "blank@2x.bmp", "heads.bmp",   "heads@2x.bmp",
                       "morvesta.ico", "tails.bmp",    "tails@2x.bmp"};
  for (int size : {16, 32, 48, 64, 128, 256})
    expected << QString("hicolor/%1x%1/apps/morvesta.png").arg(size);
  // The sizes were appended by number, but strings sort by character, so 128x128 has to move ahead
  // of 16x16 to line up with the sorted listing. Comparing whole lists makes an extra file fail as
  // well as one not drawn.
  expected.sort();
  EXPECT_EQ(made, expected);

  for (const QString& name : made) {
    const QByteArray committed = ReadAll(AssetPath(name));
    // Without this, a committed file that reads as empty would equal an empty new one.
    ASSERT_FALSE(committed.isEmpty()) << name.toStdString() << " is not committed";
    EXPECT_TRUE(ReadAll(out.filePath(name)) == committed)
        << name.toStdString() << " differs from what draw_assets makes now; rerun it into assets/";
  }
}

TEST(ImageFiles, EncodersRefuseWhatTheirFormatCannotHold) {
  QImage grey(32, 32, QImage::Format_ARGB32);
  // qRgb sets alpha to 255, so the colour alone can be the reason for refusal.
  grey.fill(qRgb(100, 100, 100));
  EXPECT_THROW(art::EncodeIco16(grey), art::EncodeError) << "not one of the 16 colours";

  QImage half(32, 32, QImage::Format_ARGB32);
  half.fill(qRgba(255, 0, 0, 128));
  EXPECT_THROW(art::EncodeIco16(half), art::EncodeError) << "neither opaque nor transparent";

  QImage many(20, 20, QImage::Format_ARGB32);
  // Gives 400 different colours: i = 255 is (255, 0, 0) and i = 256 is (0, 1, 0), so no pair of
  // red and green comes twice.
  for (int i = 0; i < 400; ++i) many.setPixel(i % 20, i / 20, qRgb(i % 256, i / 256, 0));
  EXPECT_THROW(art::EncodePalettePng(many), art::EncodeError) << "more than 256 colours";
}

TEST(ImageFiles, QtReadsBackWhatWasWritten) {
  // Odd widths exercise the row padding the committed sizes never need.
  QImage picture(13, 7, QImage::Format_ARGB32);
  // Red follows the column and green the row, so no two pixels are alike and a shifted or flipped
  // row shows up. The largest values are 228, 216 and 216, all within a byte.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) picture.setPixel(x, y, qRgb(x * 19, y * 36, (x + y) * 12));
  const QImage bmp = QImage::fromData(art::EncodeBmp(picture, 3780), "BMP");
  ASSERT_EQ(bmp.size(), picture.size());
  QImage icon(20, 20, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  // Only the diagonal is opaque, teal where i is even and magenta where it is odd.
  for (int i = 0; i < 20; ++i) icon.setPixel(i, i, i % 2 ? qRgb(255, 0, 255) : qRgb(0, 128, 128));
  const QImage ico = QImage::fromData(art::EncodeIco16(icon), "ICO");
  const QImage png = QImage::fromData(art::EncodePalettePng(icon), "PNG");
  ASSERT_EQ(ico.size(), icon.size());
  ASSERT_EQ(png.size(), icon.size());
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // The loops run over the 20 by 20 icon, and the smaller 13 by 7 bitmap is compared only
      // where it has pixels.
      if (x < 13 && y < 7) {
        ASSERT_EQ(bmp.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
      }
      // A fully transparent pixel counts as 0 whatever colour it carries, since a format need not
      // keep that colour. A decoded 0x00FFFFFF therefore matches a transparent pixel of the icon.
      const QRgb want = qAlpha(icon.pixel(x, y)) ? icon.pixel(x, y) : 0;
      ASSERT_EQ(qAlpha(ico.pixel(x, y)) ? ico.pixel(x, y) : 0, want) << x << "," << y;
      ASSERT_EQ(qAlpha(png.pixel(x, y)) ? png.pixel(x, y) : 0, want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace morvesta::testing
