// A fresh experiment on a recording window, with the helpers the engine
// tests share for reading the calls back.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <numeric>
#include <string>
#include <vector>

#include "engine/experiment.h"
#include "platform/uniform_random.h"
#include "tests/support/recording_window.h"

namespace morvesta::testing {

// The address of element `index` of an array, or of a control on its own.
inline ControlRef Ref(ControlName name, int index = -1) {
  return {name, static_cast<std::int16_t>(index)};
}

// The faces `window` was shown, in order, as "heads"/"tails" for every
// SetPicture of a coin box that is not a blanking.
inline std::vector<std::string> FacesShown(const RecordingWindow& window) {
  std::vector<std::string> faces;
  for (const Call& call : window.calls()) {
    if (call.op != Op::SetPicture || call.control->name != ControlName::CoinPic) continue;
    if (call.text != "blank") faces.push_back(call.text);
  }
  return faces;
}

// A whole run, on a window whose sounds end within their tosses: over when
// Run returns. What stopped it is thrown again here.
inline void RunToEnd(Experiment& experiment) {
  bool over = false;
  std::exception_ptr stopped;
  experiment.Run([&](std::exception_ptr e) {
    over = true;
    stopped = e;
  });
  if (!over) ADD_FAILURE() << "the run was not over when its last sound had ended";
  if (stopped) std::rethrow_exception(stopped);
}

class EngineTest : public ::testing::Test {
 protected:
  void RunToEnd() { testing::RunToEnd(experiment); }
  std::string& Text(ControlName name, int index = -1) { return window[Ref(name, index)].text; }

  // The calls of operation `op`, in order.
  std::vector<Call> CallsOf(Op op) const {
    std::vector<Call> calls;
    for (const Call& call : window.calls()) {
      if (call.op == op) calls.push_back(call);
    }
    return calls;
  }
  // The same, on controls named `name` only.
  std::vector<Call> CallsOf(Op op, ControlName name) const {
    std::vector<Call> calls;
    for (const Call& call : CallsOf(op)) {
      if (call.control && call.control->name == name) calls.push_back(call);
    }
    return calls;
  }

  int TallySum() const {
    return std::accumulate(experiment.HeadTally.begin(), experiment.HeadTally.end(), 0);
  }

  std::vector<std::string> FacesShown() const { return testing::FacesShown(window); }

  RecordingWindow window;
  UniformRandom random;
  Experiment experiment{window, random};
};

}  // namespace morvesta::testing
