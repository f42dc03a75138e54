// Names and indices by which the engine addresses the window's controls.
// Which widget stands behind an address is the window's business alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvesta {

// The working controls, under their design names.
enum class ControlName : std::uint8_t {
  CountText,     // labels 0..10: count of each tally row
  ProbBox,       // labels 0..10: relative frequency of each row
  CounterBar,    // picture boxes 0..10: the bar of each row
  CoinPic,       // image boxes 0..9: the coins of the latest toss
  CoinSample,    // image boxes 0..2: heads, tails and blank pictures
  AutoTrialNum,  // text box: trial count, then the running trial number
  maisu,         // text box: coins per toss
};

struct ControlRef {
  ControlName name;
  std::int16_t index = 0;

  friend bool operator==(const ControlRef&, const ControlRef&) = default;
};

constexpr std::string_view ControlNameText(ControlName name) {
  switch (name) {
    case ControlName::CountText: return "CountText";
    case ControlName::ProbBox: return "ProbBox";
    case ControlName::CounterBar: return "CounterBar";
    case ControlName::CoinPic: return "CoinPic";
    case ControlName::CoinSample: return "CoinSample";
    case ControlName::AutoTrialNum: return "AutoTrialNum";
    case ControlName::maisu: return "maisu";
  }
  return "?";
}

}  // namespace morvesta
