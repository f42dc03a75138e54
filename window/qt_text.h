// The program keeps its texts as UTF-8 in std::string_view; Qt wants them
// as QString.
#pragma once

#include <QString>
#include <string_view>

namespace morvesta {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace morvesta
