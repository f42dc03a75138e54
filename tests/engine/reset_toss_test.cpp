/*
 * Calls ResetTally and TossCoins one at a time, without a whole run, and checks both the calls
 * that reach the recording window and the experiment's own arrays. Input goes in through the text
 * of the window's boxes, which each toss reads afresh. The fixture gives every test a new random
 * source, so its first toss starts at the head of the sequence. Tests that prepare with a toss, or
 * toss repeatedly, use ClearCalls to drop earlier calls; the controls keep their contents.
 */
#include <gtest/gtest.h>

#include "platform/overflow.h"
#include "tests/engine/engine_fixture.h"

namespace morvesta::testing {
namespace {

using N = ControlName;

TEST_F(EngineTest, ResetTouchesTheThirtyThreeControlsRowByRow) {
  // Row 4 is filled in by hand. Writing to the controls this way records no call, so the list
  // compared below holds only what ResetTally did.
  Text(N::CountText, 4) = " 7";
  window[Ref(N::CounterBar, 4)].boxes.push_back({0, 0, 10, 10, 1});
  Text(N::ProbBox, 4) = "0.07";
  experiment.TrialsDone = 7;
  experiment.HeadTally[4] = 7;
  experiment.TrialsPlanned = 100;

  experiment.ResetTally();

  // Eleven rows of three controls, each change followed by its refresh, make 66 calls. Comparing
  // the whole list also fails on a call too many or out of order.
  std::vector<Call> expected;
  for (int i = 0; i <= 10; ++i) {
    expected.insert(expected.end(), {{Op::SetCaption, Ref(N::CountText, i), "0"},
                                     {Op::Refresh, Ref(N::CountText, i)},
                                     {Op::Clear, Ref(N::CounterBar, i)},
                                     {Op::Refresh, Ref(N::CounterBar, i)},
                                     {Op::SetCaption, Ref(N::ProbBox, i), "0.00"},
                                     {Op::Refresh, Ref(N::ProbBox, i)}});
  }
  EXPECT_EQ(window.calls(), expected);
  EXPECT_EQ(experiment.TrialsDone, 0);
  EXPECT_EQ(TallySum(), 0);
  EXPECT_TRUE(window[Ref(N::CounterBar, 4)].boxes.empty());
  EXPECT_EQ(experiment.TrialsPlanned, 100) << "the previous run's count stays";
}

TEST_F(EngineTest, ResetLeavesTheBoxesAndCoinsAlone) {
  Text(N::AutoTrialNum) = " 100";
  Text(N::maisu) = "3";
  experiment.TossCoins();
  // Taken after the toss, so there are real faces for the reset to disturb.
  const auto coin = window[Ref(N::CoinPic, 0)].picture;
  const auto faces = experiment.CoinFace;
  // The toss itself read a box and set pictures; left in the list, those calls would fail the
  // checks for emptiness below.
  window.ClearCalls();

  experiment.ResetTally();

  EXPECT_TRUE(CallsOf(Op::GetText).empty());
  EXPECT_TRUE(CallsOf(Op::SetText).empty());
  EXPECT_TRUE(CallsOf(Op::SetPicture).empty());
  EXPECT_EQ(window[Ref(N::CoinPic, 0)].picture, coin);
  EXPECT_EQ(experiment.CoinFace, faces);
}

TEST_F(EngineTest, TossBlanksAllTenThenShowsFacesThenSoundsOnceLast) {
  Text(N::maisu) = "3";
  experiment.TossCoins();

  // Refreshes and box reads are left out, so this compares only the order of pictures and sound.
  std::vector<Call> pictures;
  for (const Call& call : window.calls()) {
    if (call.op == Op::SetPicture || call.op == Op::Sound) pictures.push_back(call);
  }
  std::vector<Call> expected;
  // All ten boxes are blanked although only three coins are tossed.
  for (int i = 0; i < 10; ++i) expected.push_back({Op::SetPicture, Ref(N::CoinPic, i), "blank"});
  // The sequence's first three draws are 0.8147, 0.1355 and 0.9058.
  expected.insert(expected.end(), {{Op::SetPicture, Ref(N::CoinPic, 0), "heads"},
                                   {Op::SetPicture, Ref(N::CoinPic, 1), "tails"},
                                   {Op::SetPicture, Ref(N::CoinPic, 2), "heads"},
                                   {Op::Sound}});
  EXPECT_EQ(pictures, expected);
  // The filtered list cannot show a refresh that came after the sound, so the end of the full list
  // is checked too.
  EXPECT_EQ(window.calls().back(), Call{Op::Sound});
  for (int i = 3; i < 10; ++i) {
    EXPECT_EQ(RecordingWindow::PictureName(window[Ref(N::CoinPic, i)].picture), "blank");
  }
}

// Heads exactly when the coin's draw is at least one half, shown with the
// picture of the heads sample.
TEST_F(EngineTest, FacesFollowTheDrawsCoinByCoin) {
  // Stays outside the loop so that it keeps step with the experiment's own source: 20 tosses of
  // ten coins take 200 draws. A toss that drew more or less than once per coin would put every
  // later face out of step.
  UniformRandom replay;
  for (int toss = 0; toss < 20; ++toss) {
    // FacesShown reads every recorded call, so the previous toss has to go or there would be more
    // than ten faces.
    window.ClearCalls();
    experiment.TossCoins();
    const auto faces = FacesShown();
    ASSERT_EQ(faces.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      const bool heads = replay.Next() >= 0.5f;
      EXPECT_EQ(experiment.CoinFace[i], heads ? 1 : 0);
      EXPECT_EQ(faces[i], heads ? "heads" : "tails");
    }
  }
  // The array has a slot beyond the ten coins, and tossing leaves it at zero.
  EXPECT_EQ(experiment.CoinFace[10], 0);
}

// The last three as pasted with invisible format characters.
TEST_F(EngineTest, CoinCountRuleFromTheBox) {
  // The number is rounded with halves going to even, then held between 1 and 10: "2.5" gives 2,
  // "3.5" gives 4, and "0.5" becomes 0 and is raised to 1. Text without a number also ends as 1,
  // and "&HA" is read as hexadecimal ten.
  const struct {
    const char* text;
    int coins;
  } cases[] = {{"0", 1},      {"-4", 1},      {"", 1},        {"abc", 1},      {"11", 10},
               {"250", 10},   {"2.5", 2},     {"3.5", 4},     {"1.5", 2},      {"10.5", 10},
               {"0.5", 1},    {"7abc", 7},    {"  7", 7},     {"３", 3},       {"&HA", 10},
               {"-32768", 1}, {"\uFEFF3", 3}, {"\u200E4", 4}, {"1\u200B0", 10}};
  for (const auto& c : cases) {
    Text(N::maisu) = c.text;
    window.ClearCalls();
    experiment.TossCoins();
    EXPECT_EQ(static_cast<int>(FacesShown().size()), c.coins) << "'" << c.text << "'";
  }
}

TEST_F(EngineTest, SlotsBeyondTheCoinCountKeepTheirFaces) {
  experiment.TossCoins();  // ten coins
  const auto before = experiment.CoinFace;
  Text(N::maisu) = "3";
  for (int i = 0; i < 5; ++i) experiment.TossCoins();
  // Only slots 0 to 2 are redrawn. Old faces remain behind them, so code that counts heads must
  // stop at the coin count.
  for (int i = 3; i < 11; ++i) EXPECT_EQ(experiment.CoinFace[i], before[i]) << i;
}

TEST_F(EngineTest, OverflowingCoinCountStopsTheTossAfterBlanking) {
  // A mixed pattern, so that clearing the array or writing one value throughout would be noticed.
  experiment.CoinFace = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
  const auto before = experiment.CoinFace;
  Text(N::maisu) = "40000";
  EXPECT_THROW(experiment.TossCoins(), OverflowError);
  // The ten blankings are already done when the overflow is thrown. No face, sound or change to
  // CoinFace may follow them.
  EXPECT_EQ(CallsOf(Op::SetPicture).size(), 10u);
  EXPECT_TRUE(FacesShown().empty());
  EXPECT_EQ(window.soundsPlayed, 0);
  EXPECT_EQ(experiment.CoinFace, before);
}

}  // namespace
}  // namespace morvesta::testing
