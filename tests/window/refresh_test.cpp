// What a refresh costs the screen: the one control, painted before Refresh
// returns, and nothing else then or afterwards.
#include <QPaintEvent>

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

TEST_P(RefreshTest, PaintsThatControlAloneAndAtOnce) {
  RunGuard guard(At<QPushButton>(ControlName::ExitButton), {});
  QtWindowOps ops(form.widgets(), sound, guard);
  QTest::qWait(20);  // let the first paint of the window pass
  PaintLog log;
  GetParam().change(ops);
  ops.Refresh(GetParam().control);
  EXPECT_EQ(log.Take(), std::vector<std::string>{GetParam().painted});
  QTest::qWait(20);
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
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
