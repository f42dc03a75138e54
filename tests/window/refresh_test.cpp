// What a refresh costs the screen: the one control, painted before Refresh
// returns, and nothing else then or afterwards.
#include <QPaintEvent>
#include <algorithm>

#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

// Notes every paint of every widget, in order, by object name. It cannot
// tell what was painted, only which widget and when.
class PaintLog final : public QObject {
 public:
  PaintLog() { qApp->installEventFilter(this); }
  ~PaintLog() override { qApp->removeEventFilter(this); }
  std::vector<std::string> Take() { return std::exchange(painted_, {}); }
  const std::vector<std::string>& Peek() const { return painted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_.push_back(watched->objectName().toStdString());
    return false;
  }

 private:
  std::vector<std::string> painted_;
};

struct RefreshCase {
  ControlRef control;
  std::string painted;
  std::function<void(WindowOps&)> change;
};

void PrintTo(const RefreshCase& test, std::ostream* out) {
  *out << test.painted;
}

class RefreshTest : public FormTest, public ::testing::WithParamInterface<RefreshCase> {};

// Lets every paint that is pending go through. The window paints all that
// is out of date in one pass, so once a widget marked out of date after
// everything else has been painted, nothing before it is still waiting.
void LetPendingPaintsPass(PaintLog& log, QWidget* marker) {
  marker->update();
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const std::vector<std::string>& painted = log.Peek();
    return std::find(painted.begin(), painted.end(), marker->objectName().toStdString()) !=
           painted.end();
  })) << "the window never painted";
}

TEST_P(RefreshTest, PaintsThatControlAloneAndAtOnce) {
  RunGuard guard(At<QPushButton>(ControlName::ExitButton), {});
  QtWindowOps ops(form.widgets(), sound, guard, [] { return false; });
  // A control that no case changes.
  QWidget* marker = At(ControlName::StartButton);
  PaintLog log;
  LetPendingPaintsPass(log, marker);
  log.Take();
  // What a paint of the marker alone paints: the marker and what shows
  // through it.
  LetPendingPaintsPass(log, marker);
  const std::vector<std::string> markerAlone = log.Take();

  GetParam().change(ops);
  ops.Refresh(GetParam().control);
  EXPECT_EQ(log.Take(), std::vector<std::string>{GetParam().painted});
  // Nothing else follows later.
  LetPendingPaintsPass(log, marker);
  EXPECT_EQ(log.Take(), markerAlone);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, RefreshTest,
    ::testing::Values(
        RefreshCase{{ControlName::CountText, 4},
                    "CountText(4)",
                    [](WindowOps& w) {
                      w.SetCaption({ControlName::CountText, 4}, " 7");
                    }},
        RefreshCase{{ControlName::ProbBox, 10},
                    "ProbBox(10)",
                    [](WindowOps& w) {
                      w.SetCaption({ControlName::ProbBox, 10}, "0.07");
                    }},
        RefreshCase{{ControlName::CounterBar, 0},
                    "CounterBar(0)",
                    [](WindowOps& w) {
                      w.FillBox({ControlName::CounterBar, 0}, 0, 0, 300, 120, 0x6060FF);
                    }},
        RefreshCase{
            {ControlName::CoinPic, 3},
            "CoinPic(3)",
            [](WindowOps& w) {
              w.SetPicture({ControlName::CoinPic, 3}, w.GetPicture({ControlName::CoinSample, 0}));
            }},
        RefreshCase{{ControlName::AutoTrialNum}, "AutoTrialNum", [](WindowOps& w) {
                      w.SetText({ControlName::AutoTrialNum}, " 12");
                    }}));

}  // namespace
}  // namespace morvesta::testing
