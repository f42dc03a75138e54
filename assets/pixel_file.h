// The form in which the program carries its pictures: a picture's pixels
// exactly as a QImage holds them, behind a 16-byte header. Reading one back
// is a copy; nothing is decoded, and no image reader is consulted, since
// Qt's readers load every image-format plugin installed on the machine to
// ask whether it handles the file.
//
// Header, each field a little-endian 32-bit number: "MVPX", width, height,
// the QImage::Format. Then the rows, top first, each pixel a little-endian
// 32-bit value as QImage's 32-bit formats hold it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace morvesta {

// The image in that form: RGB32 when it is opaque, ARGB32_Premultiplied
// (the form a window system's pixmaps take) when it is not.
QByteArray EncodePixelFile(const QImage& image);

// The image that bytes in that form hold, or a null image for anything
// else: a wrong header, a size that does not match, a format of another kind.
QImage DecodePixelFile(QByteArrayView bytes);

}  // namespace morvesta
