// Every key of the window, with where and when it works and what it does,
// in one table: the help box that F1 opens lists it, and the README and
// both manual pages give the same list (a test holds them to it). A key
// added to the window is added here.
#pragma once

#include <QString>
#include <span>
#include <string_view>

namespace morvesta {

struct KeyEntry {
  enum class Place { kAnywhere, kBoxes, kButtons, kBars };
  Place place;
  // Whether it works during a run too; every key works when idle.
  bool duringRun;
  // The key as the manual pages write it, and what it does, in Japanese
  // and in English.
  std::u16string_view keys;
  std::u16string_view japanese;
  std::string_view english;
};

std::span<const KeyEntry> WindowKeys();

// The help box's text: every key, grouped by where it works, marked where
// it works during a run too.
QString KeyHelpText();

}  // namespace morvesta
