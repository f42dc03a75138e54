#include <gtest/gtest.h>

#include "platform/value_steps.h"
#include "tests/engine/engine_fixture.h"

namespace morvesta::testing {
namespace {

using N = ControlName;

TEST_F(EngineTest, ResetTouchesTheThirtyThreeControlsRowByRow) {
  Text(N::CountText, 4) = " 7";
  window[Ref(N::CounterBar, 4)].boxes.push_back({0, 0, 10, 10, 1});
  Text(N::ProbBox, 4) = "0.07";
  experiment.TrialsDone = 7;
  experiment.HeadTally[4] = 7;
  experiment.TrialsPlanned = 100;

  experiment.ResetTally();

  std::vector<std::string> expected;
  for (int i = 0; i <= 10; ++i) {
    const std::string n = "(" + std::to_string(i) + ")";
    expected.insert(expected.end(), {"SetCaption CountText" + n + " '0'", "Refresh CountText" + n,
                                     "Clear CounterBar" + n, "Refresh CounterBar" + n,
                                     "SetCaption ProbBox" + n + " '0.00'", "Refresh ProbBox" + n});
  }
  EXPECT_EQ(window.log(), expected);
  EXPECT_EQ(experiment.TrialsDone, 0);
  EXPECT_EQ(TallySum(), 0);
  EXPECT_TRUE(window[Ref(N::CounterBar, 4)].boxes.empty());
  EXPECT_EQ(experiment.TrialsPlanned, 100) << "the previous run's count stays";
}

TEST_F(EngineTest, ResetLeavesTheBoxesAndCoinsAlone) {
  Text(N::AutoTrialNum) = " 100";
  Text(N::maisu) = "3";
  experiment.TossCoins();
  const auto coin = window[Ref(N::CoinPic, 0)].picture;
  const auto faces = experiment.CoinFace;
  window.ClearLog();

  experiment.ResetTally();

  EXPECT_TRUE(LogOf("GetText").empty());
  EXPECT_TRUE(LogOf("SetText").empty());
  EXPECT_TRUE(LogOf("SetPicture").empty());
  EXPECT_EQ(window[Ref(N::CoinPic, 0)].picture, coin);
  EXPECT_EQ(experiment.CoinFace, faces);
}

TEST_F(EngineTest, TossBlanksAllTenThenShowsFacesThenSoundsOnceLast) {
  Text(N::maisu) = "3";
  experiment.TossCoins();

  std::vector<std::string> pictures;
  for (const auto& line : window.log()) {
    if (line.rfind("SetPicture", 0) == 0 || line == "Sound") pictures.push_back(line);
  }
  ASSERT_EQ(pictures.size(), 14u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(pictures[i], "SetPicture CoinPic(" + std::to_string(i) + ") blank");
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(pictures[10 + i].find("SetPicture CoinPic(" + std::to_string(i) + ") "),
              std::string::npos);
    EXPECT_EQ(pictures[10 + i].find("blank"), std::string::npos);
  }
  EXPECT_EQ(pictures.back(), "Sound");
  EXPECT_EQ(window.log().back(), "Sound");
  for (int i = 3; i < 10; ++i) {
    EXPECT_EQ(RecordingWindow::PictureName(window[Ref(N::CoinPic, i)].picture), "blank");
  }
}

// Heads exactly when the coin's draw is at least one half, shown with the
// picture of the heads sample.
TEST_F(EngineTest, FacesFollowTheDrawsCoinByCoin) {
  UniformRandom replay;
  for (int toss = 0; toss < 20; ++toss) {
    window.ClearLog();
    experiment.TossCoins();
    const auto faces = FacesShown();
    ASSERT_EQ(faces.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      const bool heads = replay.Next() >= 0.5f;
      EXPECT_EQ(experiment.CoinFace[i], heads ? 1 : 0);
      EXPECT_EQ(faces[i], heads ? "heads" : "tails");
    }
  }
  EXPECT_EQ(experiment.CoinFace[10], 0);
}

TEST_F(EngineTest, CoinCountRuleFromTheBox) {
  const struct {
    const char* text;
    int coins;
  } cases[] = {{"0", 1},   {"-4", 1},  {"", 1},     {"abc", 1},   {"11", 10}, {"250", 10},
               {"2.5", 2}, {"3.5", 4}, {"1.5", 2},  {"10.5", 10}, {"0.5", 1}, {"7abc", 7},
               {"  7", 7}, {"３", 3},  {"&HA", 10}, {"-32768", 1}};
  for (const auto& c : cases) {
    Text(N::maisu) = c.text;
    window.ClearLog();
    experiment.TossCoins();
    EXPECT_EQ(static_cast<int>(FacesShown().size()), c.coins) << "'" << c.text << "'";
  }
}

TEST_F(EngineTest, SlotsBeyondTheCoinCountKeepTheirFaces) {
  experiment.TossCoins();  // ten coins
  const auto before = experiment.CoinFace;
  Text(N::maisu) = "3";
  for (int i = 0; i < 5; ++i) experiment.TossCoins();
  for (int i = 3; i < 11; ++i) EXPECT_EQ(experiment.CoinFace[i], before[i]) << i;
}

TEST_F(EngineTest, OverflowingCoinCountStopsTheTossAfterBlanking) {
  experiment.CoinFace = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
  const auto before = experiment.CoinFace;
  Text(N::maisu) = "40000";
  EXPECT_THROW(experiment.TossCoins(), OverflowError);
  EXPECT_EQ(LogOf("SetPicture").size(), 10u);
  EXPECT_TRUE(FacesShown().empty());
  EXPECT_EQ(window.soundsPlayed, 0);
  EXPECT_EQ(experiment.CoinFace, before);
}

}  // namespace
}  // namespace morvesta::testing
