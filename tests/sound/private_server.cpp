/*
 * Runs a sound server for one test by handing a shell script a fresh temporary folder, then
 * reading back the pid, address and sink files from that folder. PULSE_SERVER is saved before the
 * start and pointed at the new server only if the start succeeds, so the pactl queries made
 * through the shell reach it. Signals go to the server's process group, while a clean stop goes
 * through the script. The destructor stops the server, restores the variable and deletes the
 * folder, in that order.
 */
#include "tests/sound/private_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace morvesta::testing {
namespace {

const std::string kScript = std::string(MORVESTA_TEST_SUPPORT_DIR) + "/sound-server.sh";

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Runs a shell command line; its exit status, or what it printed (with
// the trailing line feed taken off).
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal has no exit status and gives -1, which callers see as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvesta-test.XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so the pattern must be a writable string.
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

const char* KindName(ServerKind kind) {
  switch (kind) {
    case ServerKind::kNull: return "null";
    case ServerKind::kPipeWire: return "pipewire";
    case ServerKind::kPipeWire1024: return "pipewire_1024";
    case ServerKind::kStock: return "stock";
    case ServerKind::kPipeWireDummy: return "pipewire_dummy";
  }
  return "";
}

bool IsPipeWire(ServerKind kind) {
  return kind == ServerKind::kPipeWire || kind == ServerKind::kPipeWire1024 ||
         kind == ServerKind::kPipeWireDummy;
}

PrivateServer::PrivateServer(ServerKind kind)
    : kind_(kind), dir_(MakeTempDir()), savedServer_(GetEnv("PULSE_SERVER")) {
  // On failure pid_ keeps its -1, which makes ok() false and turns the signal methods into no-ops.
  if (Shell(kScript + " start " + dir_.string() + " " + KindName(kind)) != 0) return;
  std::ifstream(dir_ / "pid") >> pid_;
  std::ifstream(dir_ / "address") >> address_;
  std::ifstream(dir_ / "sink") >> sink_;
  SetEnv("PULSE_SERVER", address_);
}

PrivateServer::~PrivateServer() {
  // This also runs after a failed start or an earlier Stop(), so the script's stop must bear both.
  Stop();
  SetEnv("PULSE_SERVER", savedServer_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void PrivateServer::Freeze() {
  // A negative pid signals the whole process group. Without the guard, an unset pid_ of -1 would
  // become 1 and address the init process.
  if (pid_ > 0) kill(-pid_, SIGSTOP);
}

void PrivateServer::Thaw() {
  if (pid_ > 0) kill(-pid_, SIGCONT);
}

void PrivateServer::Kill() {
  if (pid_ > 0) kill(-pid_, SIGKILL);
}

// The PulseAudio tools reach the server that PULSE_SERVER names: this one,
// while it lives.
std::string PrivateServer::OwnStreamIndexes() const {
  // awk remembers the index from each stream's heading and prints it once that stream's process id
  // matches ours.
  return ShellOutput(
      "pactl list sink-inputs | awk '/^Sink Input #/ { i = $3 } "
      "/application.process.id = \"" +
      std::to_string(getpid()) + "\"/ { printf \"%s \", i }'");
}

int PrivateServer::OwnStreams() const {
  // Counts the words separated by spaces, so empty output gives 0.
  std::istringstream indexes(OwnStreamIndexes());
  return static_cast<int>(std::distance(std::istream_iterator<std::string>(indexes),
                                        std::istream_iterator<std::string>()));
}

int PrivateServer::OwnClients() const {
  // The count travels back as the shell's exit status, which holds only 0 to 255.
  return Shell("exit $(pactl list clients | grep -c 'application.process.id = \"" +
               std::to_string(getpid()) + "\"')");
}

void PrivateServer::ForcePeriod(int frames) const {
  Shell("PIPEWIRE_RUNTIME_DIR=" + runtimeDir().string() +
        " pw-metadata -n settings 0 clock.force-quantum " + std::to_string(frames) + " >/dev/null");
}

void PrivateServer::Stop() {
  Shell(kScript + " stop " + dir_.string());
}

// Only the pointer to the name is kept, so the name must outlive this object; a string literal
// does.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value)
    : name_(name), saved_(GetEnv(name)) {
  SetEnv(name, value);
}

ScopedEnv::~ScopedEnv() {
  SetEnv(name_, saved_);
}

}  // namespace morvesta::testing
