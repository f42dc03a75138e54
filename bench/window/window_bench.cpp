// The real window's share of a run, and what the window costs to open:
// time from exec to its first paint and peak memory, each against a bare
// Qt window of the same widgets with the same Japanese texts in Qt's default
// font, measured in child processes, the two interleaved run by run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/brief_run.h"
#include "bench/spread.h"
#include "platform/sound/sound_player.h"
#include "window/form1.h"
#include "window/layout_table.h"
#include "window/to_qstring.h"

extern char** environ;

namespace morvesta {
namespace {

using bench::Spread;
using bench::SpreadOf;

constexpr int kTrials = 1000;

// Plays nothing: each toss's sound ends on the event loop's next round, and
// a sweep never ends.
class SilentSound final : public SoundPlayer, public SweepPlayer {
 public:
  void Play(std::function<void()> heard) override { QTimer::singleShot(0, std::move(heard)); }
  void PlaySweep(PcmSound, std::function<void()>) override {}
  void StopSweep() override {}
};

void BM_RunOf1000TrialsOfTenCoins(benchmark::State& state) {
  SilentSound sound;
  Form1 form(sound, sound);
  form.show();
  while (!form.windowHandle() || !form.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  double seconds = 0;
  for (auto _ : state) {
    form.widgets().At<QLineEdit>({ControlName::AutoTrialNum})->setText(QString::number(kTrials));
    const auto start = std::chrono::steady_clock::now();
    form.widgets().At<QPushButton>({ControlName::StartButton})->click();
    while (form.running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_trial"] =
      seconds * 1e6 / (kTrials * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RunOf1000TrialsOfTenCoins)->Unit(benchmark::kMillisecond)->UseRealTime();

// M on a bar, from the key's dispatch to the window's next frame with the
// theory's marks drawn on all eleven bars (and back off again, each a
// sample): what a class waits for, with a run's tally of ten coins on them.
struct PaintsSeen : QObject {
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

void BM_TheoryMarksDrawn(benchmark::State& state) {
  SilentSound sound;
  Form1 form(sound, sound);
  form.show();
  while (!form.windowHandle() || !form.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  form.widgets().At<QLineEdit>({ControlName::AutoTrialNum})->setText("200");
  form.widgets().At<QPushButton>({ControlName::StartButton})->click();
  while (form.running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::vector<QWidget*> bars;
  PaintsSeen seen;
  for (int row = 0; row < kTallyRows; ++row) {
    bars.push_back(
        form.widgets().At<QWidget>({ControlName::CounterBar, static_cast<std::int16_t>(row)}));
    bars.back()->installEventFilter(&seen);
  }
  bars[5]->setFocus();
  QCoreApplication::processEvents();
  std::vector<double> took;
  for (auto _ : state) {
    seen.paints = 0;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_M, Qt::NoModifier, "m");
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::sendEvent(bars[5], &press);
    QCoreApplication::sendEvent(bars[5], &release);
    while (seen.paints < kTallyRows)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    took.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(took.begin(), took.end());
  state.counters["ms"] = took[took.size() / 2];
  state.counters["p90_ms"] = took[took.size() * 9 / 10];
  state.counters["max_ms"] = took.back();
}
BENCHMARK(BM_TheoryMarksDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- start-up, in a child process of its own -------------------------------

struct Opening {
  double ms = 0;
  long peakKiB = 0;
};

// The process's own peak resident memory. Not getrusage: a spawned child
// shares, and so reports, its parent's peak until it has outgrown it.
long PeakKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// The window's controls as plain Qt widgets: the same kinds, places and
// texts, nothing of the window's own fonts, colours or pictures.
std::unique_ptr<QWidget> BareWindow() {
  const layout::FormRow& form = layout::Form1Row();
  constexpr int kTw = layout::kTwipsPerPixel;
  auto window = std::make_unique<QWidget>();
  window->setWindowTitle(ToQString(form.caption));
  window->resize(form.width / kTw, form.height / kTw);
  std::map<ControlName, QWidget*> frames;
  for (const layout::ControlRow& row : layout::Form1Controls()) {
    QWidget* parent = row.container ? frames.at(*row.container) : window.get();
    const QString text = ToQString(row.text);
    QWidget* widget = nullptr;
    switch (row.kind) {
      case layout::Kind::Frame:
        widget = new QFrame(parent);
        frames[row.address.name] = widget;
        break;
      case layout::Kind::Label: widget = new QLabel(text, parent); break;
      case layout::Kind::TextBox: widget = new QLineEdit(text, parent); break;
      case layout::Kind::Button: widget = new QPushButton(text, parent); break;
      case layout::Kind::PictureBox:
      case layout::Kind::ImageBox: widget = new QWidget(parent); break;
    }
    widget->setGeometry(row.left / kTw, row.top / kTw, row.width / kTw, row.height / kTw);
  }
  return window;
}

// Shows the window and, once its first paint has reached the screen, writes
// the peak memory so far to `fd` and ends.
int OpenAndReport(bool bare, int fd, int argc, char** argv) {
  QApplication app(argc, argv);
  SilentSound sound;
  std::unique_ptr<QWidget> window;
  if (bare) {
    window = BareWindow();
  } else {
    window = std::make_unique<Form1>(sound, sound);
  }
  struct FirstPaint : QObject {
    int fd;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::Paint) return false;
      // A zero timer fires once the paint has been flushed to the server.
      QTimer::singleShot(0, [this] {
        const std::string line = std::to_string(PeakKiB()) + "\n";
        (void)!write(fd, line.data(), line.size());
        std::_Exit(0);
      });
      return false;
    }
  } watcher;
  watcher.fd = fd;
  window->installEventFilter(&watcher);
  window->show();
  return app.exec();
}

Opening Open(const char* which) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const std::string fdText = std::to_string(pipeFds[1]);
  char* childArgv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(which),
                       const_cast<char*>(fdText.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, childArgv, environ) != 0) return {};
  close(pipeFds[1]);
  char buffer[64] = {};
  const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
  const auto end = std::chrono::steady_clock::now();
  close(pipeFds[0]);
  waitpid(pid, nullptr, 0);
  if (got <= 0) return {};
  return {std::chrono::duration<double, std::milli>(end - start).count(), std::atol(buffer)};
}

// Pairs of openings, the form's and the bare window's in turn, so that
// whatever else the machine does falls on both alike.
void BM_StartupAgainstABareWindow(benchmark::State& state, int pairs) {
  std::vector<double> time, memory, formMs, bareMs;
  for (auto _ : state) {
    for (int i = 0; i < pairs; ++i) {
      const Opening f = Open("--open-form");
      const Opening b = Open("--open-bare");
      if (f.ms <= 0 || b.ms <= 0 || f.peakKiB <= 0 || b.peakKiB <= 0) {
        state.SkipWithError("a child window did not report");
        return;
      }
      time.push_back(f.ms / b.ms);
      memory.push_back(static_cast<double>(f.peakKiB) / b.peakKiB);
      formMs.push_back(f.ms);
      bareMs.push_back(b.ms);
    }
  }
  const Spread t = SpreadOf(time), m = SpreadOf(memory);
  state.counters["pairs"] = pairs;
  state.counters["form_ms"] = SpreadOf(formMs).median;
  state.counters["bare_ms"] = SpreadOf(bareMs).median;
  state.counters["time_ratio"] = t.median;
  state.counters["time_ratio_min"] = t.min;
  state.counters["time_ratio_max"] = t.max;
  state.counters["memory_ratio"] = m.median;
  state.counters["memory_ratio_min"] = m.min;
  state.counters["memory_ratio_max"] = m.max;
}

}  // namespace
}  // namespace morvesta

int main(int argc, char** argv) {
  if (argc == 3 &&
      (std::strcmp(argv[1], "--open-form") == 0 || std::strcmp(argv[1], "--open-bare") == 0)) {
    int one = 1;
    char* qtArgv[] = {argv[0], nullptr};
    return morvesta::OpenAndReport(std::strcmp(argv[1], "--open-bare") == 0, std::atoi(argv[2]),
                                   one, qtArgv);
  }
  QApplication app(argc, argv);
  // A full run opens each window 40 times; a brief one (as the test script
  // asks) three times, to show only that it works.
  benchmark::RegisterBenchmark("BM_StartupAgainstABareWindow",
                               morvesta::BM_StartupAgainstABareWindow,
                               morvesta::bench::BriefRun(argc, argv) ? 3 : 40)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
