// Helpers shared by the picture and icon tests: where the committed files
// are, and the few colour measures the tests reason with.
#pragma once

#include <QImage>
#include <QString>
#include <cmath>

namespace morvesta::testing {

inline QString AssetPath(const QString& name) {
  return QStringLiteral(MORVESTA_ASSETS_DIR "/") + name;
}

inline QImage LoadAsset(const QString& name) {
  return QImage(AssetPath(name));
}

inline double Luma(QRgb c) {
  return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

inline double Distance(QRgb a, QRgb b) {
  const double dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

inline bool IsPureBlack(QRgb c) {
  return (c & 0xffffff) == 0;
}

}  // namespace morvesta::testing
