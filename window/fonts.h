// Chooses the faces the window is drawn in: a Japanese proportional Gothic
// for every control, and a fixed-pitch Gothic for the tally.
#pragma once

#include <QFont>

namespace morvesta {

// Makes the Japanese default the application's font. Safe to call again.
void UseJapaneseFonts();

// The tally's fixed-pitch Gothic, 9 points, bold.
QFont TallyFont();

}  // namespace morvesta
