#include "window/picture_box.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "window/layout_table.h"

namespace morvesta {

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
  if (accessibleName() != spoken) setAccessibleName(spoken);
  if (count_ == count) return;
  count_ = count;
  QAccessibleValueChangeEvent event(this, count);
  QAccessible::updateAccessibility(&event);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  EnsureDrawing();
}

void PictureBox::paintEvent(QPaintEvent*) {
  EnsureDrawing();
  QPainter painter(this);
  drawFrame(&painter);
  painter.drawImage(contentsRect().topLeft(), drawing_);
}

}  // namespace morvesta
