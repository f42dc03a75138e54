#include "window/image_box.h"

#include <QPainter>

namespace morvesta {

ImageBox::ImageBox(QWidget* parent, bool stretch) : QWidget(parent), stretch_(stretch) {}

void ImageBox::SetPicture(PictureHandle picture, bool nameLater) {
  picture_ = std::move(picture);
  const auto* shown = dynamic_cast<const PixmapPicture*>(picture_.get());
  // A box whose picture covers it paints every pixel itself, so repainting it
  // need not repaint the frame behind; the coins and samples all do.
  const QSizeF natural = shown ? shown->pixmap().deviceIndependentSize() : QSizeF();
  const bool covers = shown && !shown->pixmap().hasAlphaChannel() &&
                      (stretch_ || (natural.width() >= width() && natural.height() >= height()));
  setAttribute(Qt::WA_OpaquePaintEvent, covers);
  if (!nameLater) CatchUpName();
}

void ImageBox::CatchUpName() {
  const auto* shown = dynamic_cast<const PixmapPicture*>(picture_.get());
  const QString spoken = shown ? shown->spoken() : QString();
  if (accessibleName() != spoken) setAccessibleName(spoken);
}

void ImageBox::paintEvent(QPaintEvent*) {
  const auto* shown = dynamic_cast<const PixmapPicture*>(picture_.get());
  if (!shown) return;
  QPainter painter(this);
  if (stretch_) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), shown->pixmap());
  } else {
    painter.drawPixmap(0, 0, shown->pixmap());
  }
}

}  // namespace morvesta
