// Engine time per trial when the window and the sound cost nothing: the
// share of a run that is ours, not the screen's or the sound's.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/experiment.h"
#include "platform/uniform_random.h"
#include "platform/window_ops.h"

namespace morvesta {
namespace {

class NullWindow final : public WindowOps {
 public:
  std::string GetText(ControlRef box) override {
    return box.name == ControlName::maisu ? "10" : "32767";
  }
  void SetText(ControlRef, std::string_view) override {}
  void SetCaption(ControlRef, std::string_view) override {}
  PictureHandle GetPicture(ControlRef) override { return picture_; }
  void SetPicture(ControlRef, PictureHandle) override {}
  void Clear(ControlRef) override {}
  float DrawingWidth(ControlRef) override { return 4840; }
  float DrawingHeight(ControlRef) override { return 120; }
  void FillBox(ControlRef, float, float, float, float, Colour) override {}
  void Refresh(ControlRef) override {}
  void PlayTossSound() override {}

 private:
  PictureHandle picture_ = std::make_shared<Picture>();
};

void BM_RunOf32767TrialsOfTenCoins(benchmark::State& state) {
  NullWindow window;
  UniformRandom random;
  Experiment experiment{window, random};
  for (auto _ : state) {
    experiment.Run();
    benchmark::DoNotOptimize(experiment.HeadTally);
  }
  state.counters["ns_per_trial"] =
      benchmark::Counter(32767.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunOf32767TrialsOfTenCoins)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvesta

BENCHMARK_MAIN();
