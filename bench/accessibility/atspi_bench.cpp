// How long a screen reader waits for the window: the time one AT-SPI read
// of the application (its name and its number of children, two round trips
// to the program) takes from outside, as Orca makes them, when the window is
// idle and during a run of a 0.3 s toss sound on PipeWire. The program runs
// in a child process of its own, started in a temporary folder that holds
// the short sound as lighter.wav; the benchmark sets the trial box through
// AT-SPI and presses スタート with the mouse. Each read follows the answer
// to the last within a few milliseconds, as a screen reader's calls follow
// one another. Both medians are counters, with the 90th percentile and the
// slowest read of the run.
//
// The benchmark runs on a session bus (and so an accessibility bus) of its
// own: started elsewhere, it starts itself again under dbus-run-session.
//
// A full run reads for a run of 70 trials (about 21 s); a brief one
// (--benchmark_min_time below one second, as the test script asks) for a
// run of 8, to show only that it works.
#include <atspi/atspi.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/brief_run.h"
#include "bench/spread.h"
#include "tests/sound/private_server.h"
#include "tests/sound/wav_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using morvesta::bench::Spread;
using morvesta::bench::SpreadOf;

constexpr const char kOwnBus[] = "MORVESTA_ATSPI_BENCH_OWN_BUS";

// Runs a program to its end; true if it succeeded.
bool RunToEnd(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program in a folder of its own, ended with the benchmark.
class Program {
 public:
  explicit Program(const fs::path& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    char* argv[] = {const_cast<char*>(MORVESTA_PROGRAM), nullptr};
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// An owned reference to an accessible object.
struct Ref {
  AtspiAccessible* object = nullptr;
  explicit Ref(AtspiAccessible* taken = nullptr) : object(taken) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    std::swap(object, other.object);
    return *this;
  }
  ~Ref() {
    if (object) g_object_unref(object);
  }
  explicit operator bool() const { return object != nullptr; }
};

std::string NameOf(AtspiAccessible* object) {
  GError* error = nullptr;
  gchar* name = atspi_accessible_get_name(object, &error);
  if (error) g_error_free(error);
  std::string result = name ? name : "";
  g_free(name);
  return result;
}

// The program's application object on the bus, once it has registered.
Ref FindApplication(pid_t pid, std::chrono::seconds patience) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    Ref desktop(atspi_get_desktop(0));
    // The list of programs is cached; one that registers after the first
    // look would never be in it.
    atspi_accessible_clear_cache(desktop.object);
    const int count = atspi_accessible_get_child_count(desktop.object, nullptr);
    for (int i = 0; i < count; ++i) {
      Ref app(atspi_accessible_get_child_at_index(desktop.object, i, nullptr));
      if (app && static_cast<pid_t>(atspi_accessible_get_process_id(app.object, nullptr)) == pid) {
        return app;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Ref();
}

// The first object under `root` of the role with the name.
Ref FindControl(AtspiAccessible* root, AtspiRole role, const std::string& name) {
  const int count = atspi_accessible_get_child_count(root, nullptr);
  for (int i = 0; i < count; ++i) {
    Ref child(atspi_accessible_get_child_at_index(root, i, nullptr));
    if (!child) continue;
    if (atspi_accessible_get_role(child.object, nullptr) == role && NameOf(child.object) == name) {
      return child;
    }
    if (Ref found = FindControl(child.object, role, name)) return found;
  }
  return Ref();
}

Ref FindControlWithin(AtspiAccessible* app, AtspiRole role, const std::string& name,
                      std::chrono::seconds patience) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (Ref found = FindControl(app, role, name)) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Ref();
}

// What a screen reader asks of an application, again and again: its name
// and how many children it has. Nothing is cached in this process.
double TimedRead(AtspiAccessible* app) {
  const auto start = Clock::now();
  GError* error = nullptr;
  g_free(atspi_accessible_get_name(app, &error));
  if (error) g_clear_error(&error);
  atspi_accessible_get_child_count(app, &error);
  if (error) g_clear_error(&error);
  return Ms(Clock::now() - start).count();
}

// The trials done as the trial box shows them, or nothing if unread.
std::optional<int> TrialsShown(AtspiAccessible* box) {
  AtspiText* text = atspi_accessible_get_text_iface(box);
  if (!text) return std::nullopt;
  gchar* shown = atspi_text_get_text(text, 0, -1, nullptr);
  g_object_unref(text);
  if (!shown) return std::nullopt;
  const int trials = std::atoi(shown);
  g_free(shown);
  return trials;
}

bool SetTrials(AtspiAccessible* box, int trials) {
  AtspiEditableText* text = atspi_accessible_get_editable_text_iface(box);
  if (!text) return false;
  const bool set =
      atspi_editable_text_set_text_contents(text, std::to_string(trials).c_str(), nullptr);
  g_object_unref(text);
  return set && TrialsShown(box) == trials;
}

// A click in the middle of the control, through the X server, as a user's.
bool Click(AtspiAccessible* control) {
  AtspiComponent* component = atspi_accessible_get_component_iface(control);
  if (!component) return false;
  AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(component);
  if (!box) return false;
  const int x = box->x + box->width / 2, y = box->y + box->height / 2;
  g_free(box);
  return RunToEnd({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void Reads(benchmark::State& state, int trials, int idleReads) {
  const fs::path dir = morvesta::testing::MakeTempDir();
  morvesta::testing::WriteWav(dir / "lighter.wav", morvesta::testing::Tone(300, 0.3));
  std::vector<double> idle, during;
  std::mt19937 random(2026);
  // Reads at random moments, so that they meet every phase of a toss alike.
  auto Pause = [&] {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5'000)(random)));
  };
  const char* failure = nullptr;
  {
    morvesta::testing::PrivateServer server(morvesta::testing::ServerKind::kPipeWire);
    Program program(dir);
    Ref app, box, start;
    if (!server.ok() || program.pid() <= 0) {
      failure = "the sound server or the program did not start";
    } else if (!(app = FindApplication(program.pid(), std::chrono::seconds(30)))) {
      failure = "the program never showed on the accessibility bus";
    } else if (!(box = FindControlWithin(app.object, ATSPI_ROLE_TEXT, "試行回数",
                                         std::chrono::seconds(30))) ||
               !(start = FindControl(app.object, ATSPI_ROLE_PUSH_BUTTON, "スタート"))) {
      failure = "the window's controls were not found";
    } else if (!SetTrials(box.object, trials)) {
      failure = "the trial box could not be set";
    }
    for (auto _ : state) {
      if (failure) break;
      atspi_accessible_set_cache_mask(app.object, ATSPI_CACHE_NONE);
      for (int i = 0; i < idleReads; ++i) {
        Pause();
        idle.push_back(TimedRead(app.object));
      }
      if (!Click(start.object)) {
        failure = "スタート could not be clicked";
        break;
      }
      // During the run: from the first trial shown until the last. The
      // box shows the planned count until then, and again at the end. Each
      // toss lasts 0.3 s, so a run that has not ended well after its
      // trials' time has stopped.
      const auto deadline =
          Clock::now() + std::chrono::milliseconds(300 * trials) + std::chrono::seconds(30);
      bool begun = false, ended = false;
      while (!ended && Clock::now() < deadline) {
        Pause();
        const double took = TimedRead(app.object);
        const std::optional<int> shown = TrialsShown(box.object);
        if (!shown) continue;
        if (*shown < trials) {
          begun = true;
          if (*shown >= 1) during.push_back(took);
        } else {
          ended = begun;
        }
      }
      if (!ended) failure = begun ? "the run did not end" : "the run did not begin";
    }
  }
  fs::remove_all(dir);
  if (failure || idle.empty() || during.empty()) {
    state.SkipWithError(failure ? failure : "no reads were made during the run");
    return;
  }
  const Spread still = SpreadOf(idle), busy = SpreadOf(during);
  state.counters["idle_ms"] = still.median;
  state.counters["idle_p90_ms"] = still.p90;
  state.counters["run_ms"] = busy.median;
  state.counters["run_p90_ms"] = busy.p90;
  state.counters["run_max_ms"] = busy.max;
  state.counters["run_reads"] = static_cast<double>(during.size());
  state.counters["trials"] = trials;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv(kOwnBus)) {
    setenv(kOwnBus, "1", 1);
    // Named by its path: /proc/self/exe would be dbus-run-session's own.
    std::string self = fs::read_symlink("/proc/self/exe");
    std::vector<char*> again = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                                self.data()};
    again.insert(again.end(), argv + 1, argv + argc);
    again.push_back(nullptr);
    execvp(again[0], again.data());
    std::perror("atspi_bench: dbus-run-session");
    return 1;
  }
  const bool brief = morvesta::bench::BriefRun(argc, argv);
  atspi_init();
  benchmark::RegisterBenchmark("BM_AtspiReads/pipewire/tone_300ms", Reads, brief ? 8 : 70,
                               brief ? 50 : 300)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  atspi_exit();
  return 0;
}
