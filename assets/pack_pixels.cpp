// Rewrites a committed picture file in the form the program carries
// (assets/pixel_file.h). Run by the build for each picture and icon.
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>

#include "assets/pixel_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PICTURE_FILE OUTPUT\n", argv[0]);
    return 2;
  }
  const QImage image(QString::fromLocal8Bit(argv[1]));
  const QByteArray bytes = morvesta::EncodePixelFile(image);
  if (bytes.isEmpty()) {
    std::fprintf(stderr, "pack_pixels: cannot read %s as a picture\n", argv[1]);
    return 1;
  }
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
      !out.flush()) {
    std::fprintf(stderr, "pack_pixels: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
