// A PulseAudio server of a test's own, started by tests/support's script in
// a temporary folder, for tests that stop, freeze or kill their server. It
// points PULSE_SERVER at itself while it lives and restores it afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace morvesta::testing {

class PrivateServer {
 public:
  PrivateServer();  // started and answering, or `ok()` is false
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  ~PrivateServer();

  bool ok() const { return pid_ > 0; }
  const std::string& address() const { return address_; }

  void Freeze();  // SIGSTOP: the socket stays, nothing answers
  void Thaw();
  void Kill();  // SIGKILL, at once, as a crash would
  void Stop();  // a clean stop

 private:
  std::filesystem::path dir_;
  std::string address_;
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

// Runs a shell command line; its exit status, or what it printed (with
// the trailing line feed taken off).
int Shell(const std::string& command);
std::string ShellOutput(const std::string& command);

// A fresh empty temporary folder, removed again by the caller.
std::filesystem::path MakeTempDir();

}  // namespace morvesta::testing
