// How a benchmark's samples spread: the median that its counters report,
// with the ends and the 90th percentile beside it, so that a slow run
// shows whether the machine was slow throughout or only now and then.
#pragma once

#include <algorithm>
#include <vector>

namespace morvesta::bench {

struct Spread {
  double min, median, p90, max;
};

// Of at least one value.
inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values[values.size() * 9 / 10], values.back()};
}

}  // namespace morvesta::bench
