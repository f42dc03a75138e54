// Writes images as the exact bytes of BMP, ICO and PNG files, with no
// dependence on Qt's or any library's encoders, so that the committed files
// are the same wherever they are made.
#pragma once

#include <QByteArray>
#include <QImage>
#include <stdexcept>

namespace morvesta::art {

// An image that a format below cannot hold as asked.
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Uncompressed 24-bit BMP, rows bottom-up; alpha is dropped.
QByteArray EncodeBmp(const QImage& image, int dots_per_metre);

// An ICO file holding one image of at most 256 × 256 pixels, 4 bits per
// pixel in the standard 16-colour palette, with its 1-bit transparency mask.
// Every pixel must be fully transparent or one of the 16 colours, opaque.
QByteArray EncodeIco16(const QImage& image);

// A PNG with a palette of at most 256 entries (a transparent one first),
// its image data in stored, uncompressed deflate blocks.
QByteArray EncodePalettePng(const QImage& image);

}  // namespace morvesta::art
