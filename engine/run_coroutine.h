// The run as a coroutine: it goes trial by trial as a plain loop would, and
// suspends where a toss waits for its sound, so that the window's thread
// goes back to its events until the sound has been heard.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace morvesta {

class RunCoroutine {
 public:
  struct promise_type {
    RunCoroutine get_return_object() {
      return RunCoroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Started by the owner once it has noted what to do at the end.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Kept until the owner has read how it ended.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // What stopped the run goes to whoever waits for its end, not to
    // whatever resumed it: after a sound that is the window's event loop.
    void unhandled_exception() { stopped = std::current_exception(); }

    std::exception_ptr stopped;
  };

  RunCoroutine() = default;
  RunCoroutine(RunCoroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  RunCoroutine& operator=(RunCoroutine&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~RunCoroutine() { Destroy(); }

  // Runs on until the next wait or the end.
  void Resume() { handle_.resume(); }
  bool done() const { return !handle_ || handle_.done(); }
  // Once done: what stopped the run early, or null.
  std::exception_ptr stopped() const { return handle_ ? handle_.promise().stopped : nullptr; }

 private:
  explicit RunCoroutine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  std::coroutine_handle<promise_type> handle_;
};

}  // namespace morvesta
