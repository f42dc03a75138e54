/*
 * Builds pixmaps and the icon from pixel files held as Qt resources: each loader forms a resource
 * path, and one shared helper decodes the bytes there afresh on every call.
 */
#include "assets/picture_resources.h"

#include <QGuiApplication>
#include <QResource>
#include <QString>

#include "assets/icon_sizes.h"
#include "assets/pixel_file.h"

namespace morvesta {
namespace {

// A path with no resource behind it yields empty data and so a null image, with no error raised.
QImage BuiltInImage(const QString& path) {
  const QResource resource(path);
  return DecodePixelFile(resource.uncompressedData());
}

}  // namespace

QPixmap LoadCoinPicture(CoinPicture which, qreal screen_ratio) {
  const std::string_view stem = FileStem(which);
  const QString name = QString::fromLatin1(stem.data(), static_cast<qsizetype>(stem.size()));
  // From 150 % on, shrinking the large drawing looks better than enlarging
  // the small one.
  const bool large = screen_ratio >= 1.5;
  QPixmap picture = QPixmap::fromImage(
      BuiltInImage(QStringLiteral(":/pictures/%1%2.pixels").arg(name, large ? "@2x" : "")));
  picture.setDevicePixelRatio(large ? 2.0 : 1.0);
  return picture;
}

QPixmap LoadCoinPicture(CoinPicture which) {
  return LoadCoinPicture(which, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

QIcon MorvestaIcon(int largest) {
  QIcon icon;
  for (int size : kIconSizes) {
    // Stopping here relies on kIconSizes ascending; a large size listed early would cut off
    // smaller ones after it.
    if (size > largest) break;
    icon.addPixmap(
        QPixmap::fromImage(BuiltInImage(QStringLiteral(":/icons/morvesta-%1.pixels").arg(size))));
  }
  return icon;
}

}  // namespace morvesta
