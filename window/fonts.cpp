#include "window/fonts.h"

#include <QApplication>
#include <QStringList>

namespace morvesta {
namespace {

const QString kTallyFace = QStringLiteral("ＭＳ ゴシック");

}  // namespace

void UseJapaneseFonts() {
  // IPAGothic has the fixed pitch and the metrics of the face the tally was
  // laid out for; fontconfig alone would hand us a Latin-only sans.
  if (!QFont::substitutes(kTallyFace).contains(QStringLiteral("IPAGothic"))) {
    QFont::insertSubstitutions(
        kTallyFace, {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
  }
  QFont base;
  base.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  base.setPointSize(9);
  QApplication::setFont(base);
}

QFont TallyFont() {
  QFont font(kTallyFace, 9, QFont::Bold);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace morvesta
