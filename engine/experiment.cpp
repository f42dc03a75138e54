#include "engine/experiment.h"

#include <utility>

#include "platform/value_steps.h"

namespace morvesta {
namespace {

constexpr ControlRef CountText(int k) {
  return {ControlName::CountText, static_cast<std::int16_t>(k)};
}
constexpr ControlRef ProbBox(int k) {
  return {ControlName::ProbBox, static_cast<std::int16_t>(k)};
}
constexpr ControlRef CounterBar(int k) {
  return {ControlName::CounterBar, static_cast<std::int16_t>(k)};
}
constexpr ControlRef CoinPic(int i) {
  return {ControlName::CoinPic, static_cast<std::int16_t>(i)};
}
constexpr ControlRef CoinSample(int i) {
  return {ControlName::CoinSample, static_cast<std::int16_t>(i)};
}
constexpr ControlRef AutoTrialNum{ControlName::AutoTrialNum};
constexpr ControlRef maisu{ControlName::maisu};

constexpr int kBlankSample = 2;

}  // namespace

void Experiment::Run(RunEnded ended) {
  ended_ = std::move(ended);
  tossed_ = 0;
  run_ = Trials();
  Resume();
}

auto Experiment::SoundHeard() {
  struct Awaiter {
    Experiment& experiment;
    // A sound that ended within its own toss, as a window without sound
    // has it, is no wait at all: the loop goes on without suspending, so
    // that a long run of such tosses does not pile up on the stack.
    bool await_ready() const noexcept { return experiment.heard_; }
    void await_suspend(std::coroutine_handle<>) noexcept { experiment.waiting_ = true; }
    void await_resume() const noexcept {}
  };
  return Awaiter{*this};
}

RunCoroutine Experiment::Trials() {
  ResetTally();
  // TrialsPlanned is only written once the text has been read without
  // overflow, so a failed read leaves the previous run's count in place.
  TrialsPlanned = RoundTo16(ParseLeadingNumber(window_.GetText(AutoTrialNum)));
  const int bound = TrialsPlanned;
  // An int counter, so that a bound of 32767 ends instead of wrapping.
  for (int t = 1; t <= bound; ++t) {
    TossCoins();
    co_await SoundHeard();
    RecordTrial();
  }
}

void Experiment::Heard() {
  heard_ = true;
  if (!waiting_) return;
  waiting_ = false;
  Resume();
}

void Experiment::Resume() {
  run_.Resume();
  if (!run_.done()) return;
  // Last, since `ended` may start the next run.
  std::exchange(ended_, nullptr)(run_.stopped());
}

void Experiment::ResetTally() {
  TrialsDone = 0;
  for (int i = 0; i < kTallyRows; ++i) {
    HeadTally[i] = 0;
    window_.SetCaption(CountText(i), PlainIntText(HeadTally[i]));
    window_.Refresh(CountText(i));
    window_.Clear(CounterBar(i));
    window_.Refresh(CounterBar(i));
    window_.SetCaption(ProbBox(i), "0.00");
    window_.Refresh(ProbBox(i));
  }
}

void Experiment::TossCoins() {
  for (int i = 0; i < kCoinBoxes; ++i) {
    window_.SetPicture(CoinPic(i), window_.GetPicture(CoinSample(kBlankSample)));
    window_.Refresh(CoinPic(i));
  }
  const std::int16_t coinCount = ReadCoinCount();
  tossed_ = coinCount;
  for (int i = 0; i < coinCount; ++i) {
    const float u = random_.Next();
    const std::int16_t face = RoundTo16(Floor(u * 2.0f));
    CoinFace[i] = face;
    window_.SetPicture(CoinPic(i), window_.GetPicture(CoinSample(1 - face)));
    window_.Refresh(CoinPic(i));
  }
  heard_ = false;
  window_.PlayTossSound([this] { Heard(); });
}

void Experiment::RecordTrial() {
  ++TrialsDone;
  window_.SetText(AutoTrialNum, SignBlankText(TrialsDone));
  window_.Refresh(AutoTrialNum);

  const std::int16_t coinCount = ReadCoinCount();
  std::int16_t k = 0;
  for (int i = 0; i < coinCount; ++i) k = static_cast<std::int16_t>(k + CoinFace[i]);

  ++HeadTally[k];
  window_.SetCaption(CountText(k), SignBlankText(HeadTally[k]));
  window_.Refresh(CountText(k));

  const float w = window_.DrawingWidth(CounterBar(k));
  const float h = window_.DrawingHeight(CounterBar(k));
  const Colour barColour = ComposeColour(256, 96, 96);
  // Divide first, W / planned * count, in single precision: the order and
  // the precision decide on which pixel a bar ends when the share does not
  // fall on one exactly.
  const float x2 = w / static_cast<float>(TrialsPlanned) * static_cast<float>(HeadTally[k]);
  window_.FillBox(CounterBar(k), 0.0f, 0.0f, x2, h, barColour);
  window_.Refresh(CounterBar(k));

  const float f = static_cast<float>(HeadTally[k]) / static_cast<float>(TrialsPlanned);
  window_.SetCaption(ProbBox(k), FormatHundredths(f));
  window_.Refresh(ProbBox(k));
}

std::int16_t Experiment::ReadCoinCount() {
  std::int16_t count = RoundTo16(ParseLeadingNumber(window_.GetText(maisu)));
  if (count < 1) count = 1;
  if (count > kCoinBoxes) count = kCoinBoxes;
  return count;
}

}  // namespace morvesta
