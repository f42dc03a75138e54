// The coins' source of chance: one fixed sequence from every program start,
// never reseeded, so the same inputs give the same faces after a restart.
#pragma once

#include <random>

namespace morvesta {

class UniformRandom {
 public:
  // The next number of the sequence, 0 <= u < 1 by construction.
  float Next() {
    // 24 bits fill a float's mantissa exactly, so u can never round up to 1.
    return static_cast<float>(engine_() >> 8) * 0x1p-24f;
  }

 private:
  std::mt19937 engine_;  // default seed: its sequence is fixed by the standard
};

}  // namespace morvesta
