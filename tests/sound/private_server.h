// A sound server of a test's own, started by tests/support/sound-server.sh
// in a temporary folder: one of the kinds that users' machines run, for
// tests that listen to what it plays and for tests that stop, freeze or
// kill it. It points PULSE_SERVER at itself while it lives and restores it
// afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace morvesta::testing {

// The script's names for them, as tests print them.
// kNull: PulseAudio with a null sink; kPipeWire: PipeWire as Debian 12
// runs it, its period following its streams; kPipeWire1024: PipeWire with
// its period pinned at 1024 frames; kStock: PulseAudio as Debian installs
// it, on a machine without a sound card; kPipeWireDummy: PipeWire as
// Debian 12 runs it on such a machine. Those two play into a dummy output
// ("auto_null"); the stock one's is deep for its first two seconds.
enum class ServerKind { kNull, kPipeWire, kPipeWire1024, kStock, kPipeWireDummy };
const char* KindName(ServerKind kind);
bool IsPipeWire(ServerKind kind);
inline constexpr ServerKind kAllServerKinds[] = {ServerKind::kPipeWire, ServerKind::kPipeWire1024,
                                                 ServerKind::kNull, ServerKind::kStock};

class PrivateServer {
 public:
  // Started and answering, with its sink the default, or `ok()` is false.
  explicit PrivateServer(ServerKind kind = ServerKind::kNull);
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  ~PrivateServer();

  bool ok() const { return pid_ > 0; }
  ServerKind kind() const { return kind_; }
  const std::string& address() const { return address_; }
  // Where a PipeWire server's own socket lies, for PipeWire's own clients.
  std::filesystem::path runtimeDir() const { return dir_ / "runtime"; }
  // The sink that its streams play into; record `sink() + ".monitor"`.
  const std::string& sink() const { return sink_; }

  // This process's playback streams on it, by the server's index
  // ("12 15 "), and how many; and how many clients this process has on it.
  std::string OwnStreamIndexes() const;
  int OwnStreams() const;
  int OwnClients() const;
  // A PipeWire server's graph held at a period of `frames`, or with 0 let
  // to follow its streams again.
  void ForcePeriod(int frames) const;

  // These reach the whole server, all of its processes.
  void Freeze();  // SIGSTOP: the socket stays, nothing answers
  void Thaw();
  void Kill();  // SIGKILL, at once, as a crash would
  void Stop();  // a clean stop

 private:
  ServerKind kind_;
  std::filesystem::path dir_;
  std::string address_, sink_;
  pid_t pid_ = -1;
  std::optional<std::string> savedServer_;
};

// Sets an environment variable for one scope; an empty optional unsets it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A fresh empty temporary folder, removed again by the caller.
std::filesystem::path MakeTempDir();

}  // namespace morvesta::testing
