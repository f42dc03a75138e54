// Tells screen readers what the program's own widgets are. The window reads
// as a window, each coin box as a picture, each bar box as a chart whose
// value is its row's count, each frame as a group and each label as text
// that names the box it captions.
#pragma once

namespace morvesta {

// Registers the roles with Qt's accessibility; safe to call again.
void InstallAccessibility();

}  // namespace morvesta
