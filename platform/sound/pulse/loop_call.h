// A call on a libpulse main loop's next round, once however often it was
// asked for in between: so that what a libpulse callback asks the PulseAudio
// output to do runs outside of libpulse's own calls.
#pragma once

#include <functional>

struct pa_defer_event;
struct pa_mainloop_api;

namespace morvesta {

class LoopCall final {
 public:
  LoopCall(pa_mainloop_api* loop, std::function<void()> call);
  LoopCall(const LoopCall&) = delete;
  LoopCall& operator=(const LoopCall&) = delete;
  ~LoopCall();

  void Soon();

 private:
  static void OnDefer(pa_mainloop_api*, pa_defer_event*, void* self);

  pa_mainloop_api* loop_;
  std::function<void()> call_;
  pa_defer_event* event_ = nullptr;
};

}  // namespace morvesta
