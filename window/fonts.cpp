#include "window/fonts.h"

#include <QApplication>

namespace morvesta {

// Each role names one face that the program's own packages install
// (fonts-ipafont-gothic), and nothing else: every further name, and every
// substitution, costs a fallback search and a font engine at start-up for
// a face that is never drawn with.
void UseJapaneseFonts() {
  QFont base(QStringLiteral("IPAPGothic"));
  base.setPointSize(9);
  QApplication::setFont(base);
}

QFont TallyFont() {
  // IPAGothic has the fixed pitch and the metrics of the "ＭＳ ゴシック"
  // that the tally was laid out for.
  QFont font(QStringLiteral("IPAGothic"), 9, QFont::Bold);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace morvesta
