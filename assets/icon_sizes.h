// The sizes, in pixels, at which the bar-chart icon is drawn, carried and
// installed. The list itself is the build's (MORVESTA_ICON_SIZES in
// assets/CMakeLists.txt), which also names the files.
#pragma once

namespace morvesta {

inline constexpr int kIconSizes[] = {MORVESTA_ICON_SIZES};

}  // namespace morvesta
