// Tells screen readers what the program's own widgets are: the coin boxes
// are pictures, the bar boxes charts, the frames groups. Names and
// descriptions are set by the builder and the boxes themselves.
#pragma once

namespace morvesta {

// Registers the roles with Qt's accessibility; safe to call again.
void InstallAccessibility();

}  // namespace morvesta
