#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <set>

#include "platform/overflow.h"
#include "tests/engine/engine_fixture.h"

namespace morvesta::testing {
namespace {

using N = ControlName;
constexpr float W = RecordingWindow::kBarWidth;

class RecordTest : public EngineTest {
 protected:
  // Books a toss of `coins` coins of which the first `heads` show heads.
  void Record(int coins, int heads) {
    Text(N::maisu) = std::to_string(coins);
    for (int i = 0; i < 10; ++i) experiment.CoinFace[i] = i < heads ? 1 : 0;
    experiment.RecordTrial();
  }
};

TEST_F(RecordTest, FirstOfAHundredTrialsChangesOnlyItsRow) {
  experiment.TrialsPlanned = 100;
  Record(10, 4);
  EXPECT_EQ(Text(N::AutoTrialNum), " 1");
  EXPECT_EQ(Text(N::CountText, 4), " 1");
  EXPECT_EQ(Text(N::ProbBox, 4), "0.01");
  ASSERT_EQ(window[Ref(N::CounterBar, 4)].boxes.size(), 1u);
  // 4840 / 100 * 1 wide, in the red of ComposeColour(256, 96, 96), 0x6060FF.
  EXPECT_EQ(window[Ref(N::CounterBar, 4)].boxes[0], (DrawnBox{0, 0, 48.4f, 120, 6316287}));
  std::set<ControlRef> touched;
  for (const Call& call : window.calls()) {
    if (call != Call{Op::GetText, Ref(N::maisu)}) touched.insert(*call.control);
  }
  EXPECT_EQ(touched, (std::set<ControlRef>{Ref(N::AutoTrialNum), Ref(N::CountText, 4),
                                           Ref(N::CounterBar, 4), Ref(N::ProbBox, 4)}));
}

TEST_F(RecordTest, OneTrialPlannedFillsTheWholeWidth) {
  experiment.TrialsPlanned = 1;
  Record(1, 0);
  EXPECT_EQ(Text(N::CountText, 0), " 1");
  EXPECT_EQ(Text(N::ProbBox, 0), "1.00");
  EXPECT_EQ(window[Ref(N::CounterBar, 0)].boxes.back().x2, 4840);
}

// The width is divided by the planned trials before it is multiplied by
// the count, in single precision, and the order shows: 7 of 133 ends at
// 254.736832 twips here, where multiplying first gives 254.736847. On the
// window's own bars, 4845 twips wide, the same two orders end at 254.999985
// and at 255 exactly: in pixel 16 or in pixel 17.
TEST_F(RecordTest, TheBarsEndIsTheWidthDividedThenMultiplied) {
  experiment.TrialsPlanned = 133;
  experiment.HeadTally[3] = 6;
  Record(10, 3);
  EXPECT_EQ(Text(N::CountText, 3), " 7");
  EXPECT_EQ(window[Ref(N::CounterBar, 3)].boxes.back().x2, 0x1.fd7942p+7f);
}

TEST_F(RecordTest, SameOutcomeThreeTimesGrowsByThirds) {
  experiment.TrialsPlanned = 3;
  const char* counts[] = {" 1", " 2", " 3"};
  const char* shares[] = {"0.33", "0.67", "1.00"};
  // 4840 / 3 is 1613.33…, which a float holds as 1613.33337; twice and
  // three times that round to 3226.66675 and to 4840 itself.
  const float ends[] = {1613.33337f, 3226.66675f, 4840};
  for (int t = 0; t < 3; ++t) {
    Record(2, 2);
    EXPECT_EQ(Text(N::CountText, 2), counts[t]);
    EXPECT_EQ(Text(N::ProbBox, 2), shares[t]);
    EXPECT_EQ(window[Ref(N::CounterBar, 2)].boxes.back().x2, ends[t]);
  }
  EXPECT_EQ(Text(N::AutoTrialNum), " 3");
}

TEST_F(RecordTest, HeadsAreCountedOverTheBoxsCoinsOnly) {
  experiment.TrialsPlanned = 10;
  for (int i = 0; i < 10; ++i) experiment.CoinFace[i] = 1;
  Text(N::maisu) = "3abc";
  experiment.RecordTrial();
  EXPECT_EQ(experiment.HeadTally[3], 1);
  EXPECT_EQ(Text(N::CountText, 10), "0");
}

// Every change the engine makes is on screen before the next step starts.
TEST_F(EngineTest, EveryChangeIsFollowedByARefreshOfThatControl) {
  Text(N::AutoTrialNum) = "20";
  RunToEnd();
  const std::vector<Call>& calls = window.calls();
  int changes = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.op != Op::SetText && call.op != Op::SetCaption && call.op != Op::SetPicture &&
        call.op != Op::Clear && call.op != Op::FillBox) {
      continue;
    }
    ++changes;
    ASSERT_LT(i + 1, calls.size());
    EXPECT_EQ(calls[i + 1], (Call{Op::Refresh, call.control}))
        << "after: " << ::testing::PrintToString(call);
  }
  // The reset before the run: a count, a bar and a share in each of the
  // eleven rows (33). Each of the twenty tosses: ten coins blanked, ten
  // shown, then the toss count and one row's count, bar and share (24).
  EXPECT_EQ(changes, 513);
}

TEST_F(EngineTest, DefaultRunTossesTenCoinsAHundredTimes) {
  double halfway = -1;
  window.onSound = [&] {
    if (window.soundsPlayed != 51) return;  // the toss after the fiftieth record
    halfway = 0;
    for (int k = 0; k <= 10; ++k) halfway += std::atof(Text(N::ProbBox, k).c_str());
  };
  RunToEnd();

  EXPECT_EQ(window.soundsPlayed, 100);
  EXPECT_EQ(FacesShown().size(), 1000u);
  EXPECT_EQ(experiment.TrialsDone, 100);
  EXPECT_EQ(TallySum(), 100);
  EXPECT_EQ(Text(N::AutoTrialNum), " 100");
  EXPECT_NEAR(halfway, 0.50, 0.055);
  double shares = 0;
  float bars = 0;
  int counts = 0;
  for (int k = 0; k <= 10; ++k) {
    shares += std::atof(Text(N::ProbBox, k).c_str());
    counts += std::atoi(Text(N::CountText, k).c_str());
    if (!window[Ref(N::CounterBar, k)].boxes.empty())
      bars += window[Ref(N::CounterBar, k)].boxes.back().x2;
  }
  EXPECT_NEAR(shares, 1.00, 0.055);
  EXPECT_EQ(counts, 100);
  EXPECT_NEAR(bars, W, 0.01);
  EXPECT_EQ(experiment.CoinFace[10], 0);
  EXPECT_EQ(experiment.HeadTally[11], 0);

  window.ClearCalls();
  window.soundsPlayed = 0;
  RunToEnd();  // reads " 100" back
  EXPECT_EQ(window.soundsPlayed, 100);
  EXPECT_EQ(TallySum(), 100);
}

// A sound that plays on after its toss holds the run there: the record
// comes only once it has ended, and the calls are those of a run whose
// sounds end at once.
TEST_F(EngineTest, EachRecordWaitsForItsTossSoundToEnd) {
  Text(N::AutoTrialNum) = "3";
  window.holdSounds = true;
  bool over = false;
  std::exception_ptr stopped;
  experiment.Run([&](std::exception_ptr e) {
    over = true;
    stopped = e;
  });
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(window.soundPlaying());
    EXPECT_FALSE(over);
    EXPECT_EQ(window.calls().back(), Call{Op::Sound});
    EXPECT_EQ(experiment.TrialsDone, t - 1);
    window.EndSound();
  }
  EXPECT_FALSE(window.soundPlaying());
  EXPECT_TRUE(over);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(experiment.TrialsDone, 3);

  RecordingWindow atOnce;
  UniformRandom sameRandom;
  Experiment same{atOnce, sameRandom};
  atOnce[Ref(N::AutoTrialNum)].text = "3";
  testing::RunToEnd(same);
  EXPECT_EQ(window.calls(), atOnce.calls());
}

// What stops a run after a sound reaches the run's end, not whatever said
// that the sound had ended.
TEST_F(EngineTest, OverflowAfterASoundReachesTheRunsEnd) {
  Text(N::AutoTrialNum) = "3";
  window.holdSounds = true;
  std::exception_ptr stopped;
  experiment.Run([&](std::exception_ptr e) { stopped = e; });
  Text(N::maisu) = "40000";  // read again by the record
  EXPECT_NO_THROW(window.EndSound());
  ASSERT_TRUE(stopped);
  EXPECT_THROW(std::rethrow_exception(stopped), OverflowError);
  EXPECT_EQ(experiment.TrialsDone, 1);
  EXPECT_EQ(window.soundsPlayed, 1);
  EXPECT_FALSE(window.soundPlaying());

  // The next run starts afresh.
  Text(N::maisu) = "10";
  Text(N::AutoTrialNum) = "4";
  window.holdSounds = false;
  RunToEnd();
  EXPECT_EQ(experiment.TrialsDone, 4);
  EXPECT_EQ(TallySum(), 4);
}

// The last two as pasted with a byte-order mark or a right-to-left mark.
TEST_F(EngineTest, TrialCountRuleFromTheBox) {
  const struct {
    const char* text;
    int planned;  // the count as read: halves to even, no number as 0
    int trials;
    const char* after;
  } cases[] = {{"", 0, 0, ""},           {"abc", 0, 0, "abc"},    {"0", 0, 0, "0"},
               {"-5", -5, 0, "-5"},      {"1", 1, 1, " 1"},       {"2.5", 2, 2, " 2"},
               {"3.5", 4, 4, " 4"},      {"0.5", 0, 0, "0.5"},    {"2.6", 3, 3, " 3"},
               {"12abc", 12, 12, " 12"}, {"１２", 12, 12, " 12"}, {"\uFEFF5", 5, 5, " 5"},
               {"5\u200F", 5, 5, " 5"}};
  for (const auto& c : cases) {
    Text(N::AutoTrialNum) = c.text;
    window.soundsPlayed = 0;
    RunToEnd();
    EXPECT_EQ(window.soundsPlayed, c.trials) << "'" << c.text << "'";
    EXPECT_EQ(experiment.TrialsDone, c.trials);
    EXPECT_EQ(TallySum(), c.trials);
    EXPECT_EQ(Text(N::AutoTrialNum), c.after);
    EXPECT_EQ(experiment.TrialsPlanned, c.planned);
  }
}

TEST_F(EngineTest, OverflowingTrialCountClearsTheRowsAndTossesNothing) {
  Text(N::AutoTrialNum) = "7";
  RunToEnd();
  Text(N::AutoTrialNum) = "40000";
  window.ClearCalls();
  window.soundsPlayed = 0;

  EXPECT_THROW(RunToEnd(), OverflowError);
  EXPECT_EQ(CallsOf(Op::Clear, N::CounterBar).size(), 11u);
  EXPECT_EQ(TallySum(), 0);
  EXPECT_TRUE(CallsOf(Op::SetPicture).empty());
  EXPECT_EQ(window.soundsPlayed, 0);
  EXPECT_EQ(experiment.TrialsPlanned, 7);
  EXPECT_EQ(Text(N::AutoTrialNum), "40000");
}

TEST_F(EngineTest, OverflowingCoinCountStopsTheRunInItsFirstTrial) {
  Text(N::maisu) = "40000";
  EXPECT_THROW(RunToEnd(), OverflowError);
  EXPECT_EQ(experiment.TrialsPlanned, 100);
  EXPECT_EQ(experiment.TrialsDone, 0);
  EXPECT_EQ(window.soundsPlayed, 0);
  EXPECT_EQ(Text(N::AutoTrialNum), "100");
}

TEST_F(EngineTest, LargestTrialCountEndsNormally) {
  window.SetRecording(false);
  Text(N::AutoTrialNum) = "32767";
  RunToEnd();
  EXPECT_EQ(experiment.TrialsDone, 32767);
  EXPECT_EQ(TallySum(), 32767);
  EXPECT_EQ(Text(N::AutoTrialNum), " 32767");
  EXPECT_EQ(window.soundsPlayed, 32767);
}

TEST_F(EngineTest, SameInputsAfterARestartGiveTheSameFaces) {
  Text(N::AutoTrialNum) = "30";
  RunToEnd();
  const auto firstRun = FacesShown();

  RecordingWindow otherWindow;
  UniformRandom otherRandom;
  Experiment restarted{otherWindow, otherRandom};
  otherWindow[Ref(N::AutoTrialNum)].text = "30";
  testing::RunToEnd(restarted);
  EXPECT_EQ(restarted.HeadTally, experiment.HeadTally);

  // A second run goes on with the sequence instead of starting it again:
  // its faces are those a single run of 60 would have shown second.
  window.ClearCalls();
  Text(N::AutoTrialNum) = "30";
  RunToEnd();
  const auto secondRun = FacesShown();
  EXPECT_NE(secondRun, firstRun);

  RecordingWindow longWindow;
  UniformRandom longRandom;
  Experiment longRun{longWindow, longRandom};
  longWindow[Ref(N::AutoTrialNum)].text = "60";
  testing::RunToEnd(longRun);
  const auto longFaces = testing::FacesShown(longWindow);
  ASSERT_EQ(longFaces.size(), 600u);
  EXPECT_EQ(std::vector<std::string>(longFaces.begin(), longFaces.begin() + 300), firstRun);
  EXPECT_EQ(std::vector<std::string>(longFaces.begin() + 300, longFaces.end()), secondRun);
}

}  // namespace
}  // namespace morvesta::testing
