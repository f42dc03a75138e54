#include "window/sample_pictures.h"

#include <QColor>
#include <QPixmap>

#include "window/image_box.h"

namespace morvesta {

// Plain squares in the faces' body colours until the drawn coins are built in.
SamplePictures LoadSamplePictures() {
  auto square = [](QColor colour, const char* spoken) {
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return std::make_shared<const PixmapPicture>(pixmap, QString::fromUtf8(spoken));
  };
  return {square(QColor(102, 102, 157), "表"), square(QColor(147, 147, 85), "裏"),
          square(QColor(1, 1, 1), "なし")};
}

}  // namespace morvesta
