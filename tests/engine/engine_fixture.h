// A fresh experiment on a recording window, with the helpers the engine
// tests share for reading the log back.
#pragma once

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine/experiment.h"
#include "platform/uniform_random.h"
#include "tests/support/recording_window.h"

namespace morvesta::testing {

inline ControlRef Ref(ControlName name, int index = 0) {
  return {name, static_cast<std::int16_t>(index)};
}

class EngineTest : public ::testing::Test {
 protected:
  std::string& Text(ControlName name, int index = 0) { return window[Ref(name, index)].text; }

  // Log lines that start with `prefix`, in order.
  std::vector<std::string> LogOf(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : window.log()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  int TallySum() const {
    return std::accumulate(experiment.HeadTally.begin(), experiment.HeadTally.end(), 0);
  }

  // The faces shown, in order, as "heads"/"tails" for every face SetPicture.
  std::vector<std::string> FacesShown() const {
    std::vector<std::string> faces;
    for (const auto& line : LogOf("SetPicture CoinPic")) {
      const std::string name = line.substr(line.rfind(' ') + 1);
      if (name != "blank") faces.push_back(name);
    }
    return faces;
  }

  RecordingWindow window;
  UniformRandom random;
  Experiment experiment{window, random};
};

}  // namespace morvesta::testing
