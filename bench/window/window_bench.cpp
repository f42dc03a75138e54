// The real window's share of a run, and what the window costs to open:
// time to its first paint and peak memory, each against a bare Qt window of
// as many widgets, measured side by side in child processes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sound/sound_player.h"
#include "window/form1.h"

extern char** environ;

namespace morvesta {
namespace {

constexpr int kTrials = 1000;

void BM_RunOf1000TrialsOfTenCoins(benchmark::State& state) {
  SilentSound sound;
  Form1 form(sound);
  form.show();
  while (!form.windowHandle() || !form.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  double seconds = 0;
  for (auto _ : state) {
    form.widgets().At<QLineEdit>({ControlName::AutoTrialNum})->setText(QString::number(kTrials));
    const auto start = std::chrono::steady_clock::now();
    form.widgets().At<QPushButton>({ControlName::StartButton})->click();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_trial"] =
      seconds * 1e6 / (kTrials * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RunOf1000TrialsOfTenCoins)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// Shows the window and, once its first paint has reached the screen, writes
// the peak memory so far to `fd` and ends.
int OpenAndReport(bool bare, int fd, int argc, char** argv) {
  QApplication app(argc, argv);
  SilentSound sound;
  std::unique_ptr<QWidget> window;
  if (bare) {
    window = std::make_unique<QWidget>();
    window->resize(664, 312);
    for (int i = 0; i < 71; ++i) {
      auto* label = new QLabel(QStringLiteral("0"), window.get());
      label->setGeometry((i % 12) * 54, (i / 12) * 50, 50, 20);
    }
  } else {
    window = std::make_unique<Form1>(sound);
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

void BM_StartupAgainstABareWindow(benchmark::State& state) {
  Opening form, bare;
  int runs = 0;
  for (auto _ : state) {
    const Opening f = Open("--open-form");
    const Opening b = Open("--open-bare");
    form.ms += f.ms;
    bare.ms += b.ms;
    form.peakKiB = std::max(form.peakKiB, f.peakKiB);
    bare.peakKiB = std::max(bare.peakKiB, b.peakKiB);
    ++runs;
  }
  if (runs == 0 || bare.ms <= 0 || bare.peakKiB <= 0) {
    state.SkipWithError("a child window did not report");
    return;
  }
  state.counters["form_ms"] = form.ms / runs;
  state.counters["bare_ms"] = bare.ms / runs;
  state.counters["time_ratio"] = form.ms / bare.ms;
  state.counters["form_peak_KiB"] = static_cast<double>(form.peakKiB);
  state.counters["bare_peak_KiB"] = static_cast<double>(bare.peakKiB);
  state.counters["memory_ratio"] = static_cast<double>(form.peakKiB) / bare.peakKiB;
}
BENCHMARK(BM_StartupAgainstABareWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
