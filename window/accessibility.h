// Tells screen readers what the program's own widgets are: the window a
// frame, the coin boxes pictures, the bar boxes charts that carry their
// row's count, the frames groups, the labels text.
#pragma once

namespace morvesta {

// Registers the roles with Qt's accessibility; safe to call again.
void InstallAccessibility();

}  // namespace morvesta
