// The faces the window asks for: a Japanese-capable default for every
// control, and the fixed-pitch Gothic of the tally. Which file serves each
// face is fontconfig's choice; this only names and substitutes.
#pragma once

#include <QFont>

namespace morvesta {

// Makes the Japanese default the application's font and maps the tally's
// Gothic onto IPAGothic where that face is missing. Safe to call again.
void UseJapaneseFonts();

// "ＭＳ ゴシック", 9 points, bold.
QFont TallyFont();

}  // namespace morvesta
