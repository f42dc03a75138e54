/*
 * Converts between a QImage and the program's own pixel format. Encoding settles on one of two
 * 32-bit formats, then writes the header and the rows; decoding checks the whole header against
 * the data's length before it allocates an image and copies the rows back. Failure is reported by
 * an empty array or a null image.
 */
#include "assets/pixel_file.h"

#include <QtEndian>
#include <algorithm>
#include <iterator>

namespace morvesta {
namespace {

constexpr char kMagic[4] = {'M', 'V', 'P', 'X'};
constexpr qsizetype kHeaderBytes = 16;
// Far beyond any picture of the program's; it keeps width × height × 4
// within range wherever it is computed.
constexpr quint32 kLargestSide = 4096;

// Both formats use four bytes per pixel, which the size check and the row copies depend on.
bool Carried(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

QByteArray EncodePixelFile(const QImage& image) {
  if (image.isNull()) return {};
  const QImage pixels = image.convertToFormat(
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const auto width = static_cast<quint32>(pixels.width());
  const auto height = static_cast<quint32>(pixels.height());
  if (width > kLargestSide || height > kLargestSide) return {};
  // The bytes start out uninitialized, so the header and rows below must fill every one.
  QByteArray bytes(kHeaderBytes + qsizetype{4} * width * height, Qt::Uninitialized);
  char* out = bytes.data();
  std::copy(std::begin(kMagic), std::end(kMagic), out);
  qToLittleEndian<quint32>(width, out + 4);
  qToLittleEndian<quint32>(height, out + 8);
  qToLittleEndian<quint32>(static_cast<quint32>(pixels.format()), out + 12);
  out += kHeaderBytes;
  for (quint32 row = 0; row < height; ++row) {
    qToLittleEndian<quint32>(pixels.constScanLine(static_cast<int>(row)), width, out);
    out += qsizetype{4} * width;
  }
  return bytes;
}

QImage DecodePixelFile(QByteArrayView bytes) {
  // The length is tested first, so that the magic and the header fields can be read within bounds.
  if (bytes.size() < kHeaderBytes ||
      !std::equal(std::begin(kMagic), std::end(kMagic), bytes.data())) {
    return {};
  }
  const char* in = bytes.data();
  const quint32 width = qFromLittleEndian<quint32>(in + 4);
  const quint32 height = qFromLittleEndian<quint32>(in + 8);
  const auto format = static_cast<QImage::Format>(qFromLittleEndian<quint32>(in + 12));
  // The exact length keeps the row loop inside the data: a 64 × 64 picture must have 16 + 16384 =
  // 16400 bytes.
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
      !Carried(format) || bytes.size() != kHeaderBytes + qsizetype{4} * width * height) {
    return {};
  }
  QImage image(static_cast<int>(width), static_cast<int>(height), format);
  // QImage gives a null image when its memory cannot be allocated.
  if (image.isNull()) return {};
  in += kHeaderBytes;
  for (quint32 row = 0; row < height; ++row) {
    qFromLittleEndian<quint32>(in, width, image.scanLine(static_cast<int>(row)));
    in += qsizetype{4} * width;
  }
  return image;
}

}  // namespace morvesta
