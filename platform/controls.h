// The addresses of the window's controls: a name, and an index for the
// elements of a control array. The engine reaches its working controls by
// address, the window's layout gives each control its address, and the
// widgets and the tests' recording window are named by the address's text.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvesta {

// Every name a control of the window goes by, each written once here; the
// engine works with the first seven.
#define MORVESTA_CONTROL_NAMES(X)                                   \
  X(CountText)    /* the count of each tally row */                 \
  X(ProbBox)      /* the share of the planned trials of each row */ \
  X(CounterBar)   /* the bar of each row */                         \
  X(CoinPic)      /* the coins of the latest toss */                \
  X(CoinSample)   /* the heads, tails and blank pictures */         \
  X(AutoTrialNum) /* trial count, then the running trial number */  \
  X(maisu)        /* coins per toss */                              \
  X(StartButton)                                                    \
  X(ExitButton)                                                     \
  X(Frame1)                                                         \
  X(Frame2)                                                         \
  X(Frame3)                                                         \
  X(Label1)                                                         \
  X(Label2)                                                         \
  X(Label3)                                                         \
  X(Label5)                                                         \
  X(Label6)                                                         \
  X(Label7)

enum class ControlName : std::uint8_t {
#define MORVESTA_CONTROL_ENUMERATOR(name) name,
  MORVESTA_CONTROL_NAMES(MORVESTA_CONTROL_ENUMERATOR)
#undef MORVESTA_CONTROL_ENUMERATOR
};

// How many elements the two control arrays of the window have: a coin box
// (CoinPic) for each coin a toss can throw, and a tally row (CountText,
// ProbBox, CounterBar) for each number of heads from none to every coin.
inline constexpr int kCoinBoxes = 10;
inline constexpr int kTallyRows = kCoinBoxes + 1;

struct ControlRef {
  ControlName name;
  std::int16_t index = -1;  // -1 for a control that is not an element of an array

  friend constexpr auto operator<=>(const ControlRef&, const ControlRef&) = default;
};

// "CountText(4)" for an element of an array, "maisu" for a control on its own.
inline std::string AddressText(ControlRef address) {
  constexpr std::string_view kNames[] = {
#define MORVESTA_CONTROL_TEXT(name) #name,
      MORVESTA_CONTROL_NAMES(MORVESTA_CONTROL_TEXT)
#undef MORVESTA_CONTROL_TEXT
  };
  std::string text(kNames[static_cast<std::size_t>(address.name)]);
  if (address.index >= 0) text += "(" + std::to_string(address.index) + ")";
  return text;
}

#undef MORVESTA_CONTROL_NAMES

}  // namespace morvesta
