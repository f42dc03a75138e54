#include "window/picture_box.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "window/layout_table.h"

namespace morvesta {
namespace {

// Where nothing is drawn: a pale yellow, so that an empty box shows its
// mark as plainly as a full one.
constexpr QRgb kMarkedBack = qRgb(255, 242, 170);

// The theory's line and band: dark enough to stand out on white, on the
// bar's red and on the marked box's yellow alike.
constexpr QRgb kTheoryLine = qRgb(32, 32, 96);
constexpr QRgb kTheoryBand = qRgb(64, 96, 224);
constexpr int kTheoryLineWidth = 2;

// What is drawn, halfway to white: the red of a bar stays red, lighter.
QRgb Lighter(QRgb pixel) {
  return qRgb((qRed(pixel) + 255) / 2, (qGreen(pixel) + 255) / 2, (qBlue(pixel) + 255) / 2);
}

}  // namespace

QColor ToQColor(Colour colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

PictureBox::PictureBox(QWidget* parent, Colour back) : QFrame(parent), back_(ToQColor(back)) {
  // The sunken two-pixel border of a classic picture box.
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  // Every pixel is ours, so a repaint never has to paint the frame behind.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

float PictureBox::DrawingWidth() const {
  return static_cast<float>(contentsRect().width() * layout::kTwipsPerPixel);
}

float PictureBox::DrawingHeight() const {
  return static_cast<float>(contentsRect().height() * layout::kTwipsPerPixel);
}

void PictureBox::EnsureDrawing() {
  const qreal ratio = devicePixelRatioF();
  const QSize size = (QSizeF(contentsRect().size()) * ratio).toSize();
  if (drawing_.size() == size && drawing_.devicePixelRatio() == ratio) return;
  QImage drawing(size, QImage::Format_RGB32);
  drawing.setDevicePixelRatio(ratio);
  drawing.fill(back_);
  // A move to a screen of another pixel ratio keeps what was drawn.
  if (!drawing_.isNull())
    QPainter(&drawing).drawImage(QRectF(QPointF(), QSizeF(contentsRect().size())), drawing_);
  drawing_ = std::move(drawing);
}

void PictureBox::Clear() {
  EnsureDrawing();
  drawing_.fill(back_);
}

void PictureBox::FillBox(float x1, float y1, float x2, float y2, Colour colour) {
  EnsureDrawing();
  // Twips to device pixels; a pixel is covered when any twip of it is.
  const double scale = drawing_.devicePixelRatio() / layout::kTwipsPerPixel;
  auto pixel = [scale](float twips) { return static_cast<int>(std::floor(twips * scale)); };
  const int left = pixel(std::min(x1, x2));
  const int right = pixel(std::max(x1, x2));
  const int top = pixel(std::min(y1, y2));
  const int bottom = pixel(std::max(y1, y2));
  const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)) & drawing_.rect();
  if (box.isEmpty()) return;
  const QRgb rgb = ToQColor(colour).rgb();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(drawing_.scanLine(y));
    std::fill(line + box.left(), line + box.right() + 1, rgb);
  }
}

void PictureBox::SetReading(const QString& spoken, int count) {
  reading_ = spoken;
  count_ = count;
}

void PictureBox::TellReadingChanged() {
  QAccessibleValueChangeEvent event(this, count_);
  QAccessible::updateAccessibility(&event);
}

void PictureBox::SetMarked(bool marked) {
  if (marked_ == marked) return;
  marked_ = marked;
  update();
}

void PictureBox::SetTheoryMark(std::optional<double> share) {
  if (theoryMark_ == share) return;
  theoryMark_ = share;
  update();
}

void PictureBox::SetTheoryMarked(std::optional<double> share) {
  if (theoryMarked_ == share) return;
  theoryMarked_ = share;
  update();
}

int PictureBox::TheoryMarkLeft(double share) const {
  // The pixel a bar of that share ends on is the line's right column, so
  // that the line covers the end of a bar that matches the theory; kept
  // inside the box at both ends.
  const int width = contentsRect().width();
  const int end = static_cast<int>(std::floor(width * share));
  return std::clamp(end - kTheoryLineWidth + 1, 0, std::max(0, width - kTheoryLineWidth));
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  EnsureDrawing();
}

void PictureBox::paintEvent(QPaintEvent*) {
  EnsureDrawing();
  QPainter painter(this);
  // Opaque, the box gets no background from Qt; the frame's own lines may
  // leave a device pixel of a scaled screen uncovered, which would show
  // whatever was there before.
  painter.setClipRegion(QRegion(rect()).subtracted(contentsRect()));
  painter.fillRect(rect(), palette().window());
  painter.setClipping(false);
  drawFrame(&painter);
  const QRect inside = contentsRect();
  if (!marked_ && !theoryMarked_) {
    painter.drawImage(inside.topLeft(), drawing_);
  } else {
    QImage shown = drawing_.copy();
    const QRgb back = back_.rgb();
    for (int y = 0; y < shown.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
      for (int x = 0; x < shown.width(); ++x)
        line[x] = line[x] == back ? kMarkedBack : Lighter(line[x]);
    }
    painter.drawImage(inside.topLeft(), shown);
  }
  if (theoryMarked_) {
    // The middle third, so that the bar drawn shows above and below it.
    const int length = static_cast<int>(std::floor(inside.width() * *theoryMarked_));
    const int third = inside.height() / 3;
    painter.fillRect(
        QRect(inside.left(), inside.top() + third, length, inside.height() - 2 * third),
        QColor(kTheoryBand));
  }
  if (theoryMark_) {
    painter.fillRect(QRect(inside.left() + TheoryMarkLeft(*theoryMark_), inside.top(),
                           kTheoryLineWidth, inside.height()),
                     QColor(kTheoryLine));
  }
}

}  // namespace morvesta
