// Whether a benchmark program was asked for a brief run: a
// --benchmark_min_time below one second, as the test script passes to show
// only that each benchmark works. The benchmarks that time whole runs of
// sound or windows then do a few rounds instead of many.
#pragma once

#include <cstdlib>
#include <cstring>

namespace morvesta::bench {

inline bool BriefRun(int argc, char** argv) {
  constexpr const char kFlag[] = "--benchmark_min_time=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
      return std::strtod(argv[i] + sizeof kFlag - 1, nullptr) < 1.0;
    }
  }
  return false;
}

}  // namespace morvesta::bench
