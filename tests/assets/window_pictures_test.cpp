// The pictures as the window shows them: grabs of the coin strip, the two
// sample coins and the window's icon, compared with the committed files.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "tests/assets/asset_test_support.h"
#include "tests/window/form_fixture.h"
#include "window/image_box.h"

namespace morvesta::testing {
namespace {

using N = ControlName;

// A shown window with helpers that cut its coin strip into boxes; the window
// and its run are FormTest's.
class WindowPicturesTest : public FormTest {
 protected:
  // The ten coin boxes as one grab of the frame that holds them.
  QImage Strip() const {
    QRect strip = At(N::CoinPic, 0)->geometry();
    for (int i = 1; i < 10; ++i) strip = strip.united(At(N::CoinPic, i)->geometry());
    return At(N::CoinPic, 0)
        ->parentWidget()
        ->grab(strip)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  int Ratio() const { return qRound(Strip().devicePixelRatio()); }
  // The committed picture that a screen at this ratio shows.
  QImage File(const char* name) const {
    const QString suffix = Ratio() >= 2 ? "@2x" : "";
    return LoadAsset(QString("%1%2.bmp").arg(name, suffix)).convertToFormat(QImage::Format_RGB32);
  }
  static QImage Box(const QImage& strip, int i) {
    const int side = strip.height();
    return strip.copy(i * side, 0, side, side);
  }
};

TEST_F(WindowPicturesTest, TenJoinedBlackSquaresBeforeARun) {
  const QImage strip = Strip();
  const int side = 64 * Ratio();
  ASSERT_EQ(strip.size(), QSize(10 * side, side)) << "ten 64-pixel boxes side by side";
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x) ASSERT_EQ(strip.pixel(x, y), qRgb(1, 1, 1)) << x;
}

TEST_F(WindowPicturesTest, ThreeCoinsShowThreeDiscsAndSevenBlackSquares) {
  Type(At<QLineEdit>(N::maisu), "3");
  Type(At<QLineEdit>(N::AutoTrialNum), "1");
  Start();
  ASSERT_EQ(sound.plays, 1);
  const QImage strip = Strip();
  const QImage heads = File("heads"), tails = File("tails"), blank = File("blank");
  for (int i = 0; i < 10; ++i) {
    const QImage& want = i >= 3 ? blank : form.experiment().CoinFace[i] == 1 ? heads : tails;
    EXPECT_TRUE(Box(strip, i) == want) << "coin box " << i << " shows its picture unscaled";
  }
  // Where two boxes meet, both sides are black: no seam between them.
  for (int k = 1; k < 10; ++k) {
    for (int y = 0; y < strip.height(); ++y) {
      for (int x : {k * strip.height() - 1, k * strip.height()}) {
        const QRgb c = strip.pixel(x, y);
        ASSERT_TRUE(qRed(c) <= 1 && qGreen(c) <= 1 && qBlue(c) <= 1) << "seam at " << x << "," << y;
      }
    }
  }
}

TEST_F(WindowPicturesTest, SampleCoinsAtHalfSizeAndTheHiddenBlank) {
  const std::pair<int, const char*> kSamples[] = {{0, "heads"}, {1, "tails"}};
  for (const auto& [index, name] : kSamples) {
    SCOPED_TRACE(name);
    const QImage shown =
        At<ImageBox>(N::CoinSample, index)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int side = 32 * Ratio();
    ASSERT_EQ(shown.size(), QSize(side, side));
    // Smoothly scaled: close to the picture shrunk by averaging.
    const QImage want =
        File(name).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double total = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) total += Distance(shown.pixel(x, y), want.pixel(x, y));
    EXPECT_LT(total / (side * side), 12);
    EXPECT_TRUE(IsPureBlack(shown.pixel(0, 0)) && IsPureBlack(shown.pixel(side - 1, side - 1)));
  }
  const auto* hidden =
      dynamic_cast<const PixmapPicture*>(At<ImageBox>(N::CoinSample, 2)->picture().get());
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->pixmap().toImage().convertToFormat(QImage::Format_RGB32) == File("blank"));
}

TEST_F(WindowPicturesTest, WindowIconIsTheBarChart) {
  const QImage icon = form.windowIcon().pixmap(QSize(32, 32), 1.0).toImage();
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_TRUE(SameIcon(icon, LoadAsset("morvesta.ico")));
}

}  // namespace
}  // namespace morvesta::testing
