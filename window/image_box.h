// Shows one picture in a box, either at its own size from the top-left
// corner or stretched to the box. Pictures are shared handles; the box only
// reads them.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "platform/window_ops.h"

namespace morvesta {

// A picture the Qt window can show, with the word a screen reader says for it.
// Never changed once made; the boxes that show it share it.
class PixmapPicture final : public Picture {
 public:
  PixmapPicture(QPixmap pixmap, QString spoken)
      : pixmap_(std::move(pixmap)), spoken_(std::move(spoken)) {}
  const QPixmap& pixmap() const { return pixmap_; }
  const QString& spoken() const { return spoken_; }

 private:
  QPixmap pixmap_;
  QString spoken_;
};

class ImageBox final : public QWidget {
  Q_OBJECT

 public:
  ImageBox(QWidget* parent, bool stretch);

  const PictureHandle& picture() const { return picture_; }
  // Shows `picture` from the next repaint on; its spoken word becomes the
  // box's accessible name, at once or, with `nameLater`, at CatchUpName().
  void SetPicture(PictureHandle picture, bool nameLater = false);
  void CatchUpName();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool stretch_;
  PictureHandle picture_;
};

}  // namespace morvesta
