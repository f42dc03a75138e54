// Draws every picture and icon of the program and writes them as files into
// one folder. Run by hand when the drawing changes; the build only uses them.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

#include "assets/coin_art.h"
#include "assets/icon_sizes.h"
#include "assets/image_files.h"

namespace {

bool Write(const QDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  if (!dir.mkpath(QFileInfo(name).path())) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  namespace art = morvesta::art;
  bool ok = true;
  for (int scale : {1, 2}) {
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    const int dots_per_metre = 3780 * scale;  // 96 dots per inch, or 192
    for (morvesta::CoinPicture picture : morvesta::kCoinPictures) {
      const std::string_view stem = morvesta::FileStem(picture);
      ok &= Write(dir, QString::fromLatin1(stem.data(), stem.size()) + suffix + ".bmp",
                  art::EncodeBmp(art::DrawCoinPicture(picture, scale), dots_per_metre));
    }
  }
  ok &= Write(dir, "morvesta.ico", art::EncodeIco16(art::DrawIcon(32)));
  for (int size : morvesta::kIconSizes) {
    ok &= Write(dir, QStringLiteral("hicolor/%1x%1/apps/morvesta.png").arg(size),
                art::EncodePalettePng(art::DrawIcon(size)));
  }
  if (!ok) {
    std::fprintf(stderr, "draw_assets: could not write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
