// Helpers shared by the picture and icon tests: where the committed files
// are, and the few colour measures the tests reason with.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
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

// The whole file, or nothing if it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two icons look the same: equal alpha everywhere, equal colour where seen.
inline ::testing::AssertionResult SameIcon(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      if (qAlpha(p) != qAlpha(q) || (qAlpha(p) != 0 && p != q))
        return ::testing::AssertionFailure() << "differ at " << col << "," << row;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace morvesta::testing
