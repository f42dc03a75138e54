// Turns the program's texts, which it keeps as UTF-8 in std::string_view,
// into the QString that Qt wants.
#pragma once

#include <QString>
#include <string_view>

namespace morvesta {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace morvesta
