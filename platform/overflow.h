// The one error the program can raise: a number beyond what a 16-bit integer
// (or, for absurdly long input, a double) can hold. Nothing in the engine
// catches it; the window reports it once the failing handler has stopped.
#pragma once

#include <stdexcept>

namespace morvesta {

class OverflowError : public std::overflow_error {
 public:
  OverflowError() : std::overflow_error("value out of range -32768..32767") {}
};

}  // namespace morvesta
