/*
 * Keeps one libpulse defer event for its whole life, enabled only from a Soon until the round that
 * serves it.
 */
#include "platform/sound/pulse/loop_call.h"

#include <pulse/mainloop-api.h>

#include <new>
#include <utility>

namespace morvesta {

LoopCall::LoopCall(pa_mainloop_api* loop, std::function<void()> call)
    : loop_(loop), call_(std::move(call)) {
  event_ = loop_->defer_new(loop_, &LoopCall::OnDefer, this);
  if (!event_) throw std::bad_alloc();
  loop_->defer_enable(event_, 0);
}

LoopCall::~LoopCall() {
  loop_->defer_free(event_);
}

void LoopCall::Soon() {
  loop_->defer_enable(event_, 1);
}

void LoopCall::OnDefer(pa_mainloop_api*, pa_defer_event*, void* self) {
  auto& call = *static_cast<LoopCall*>(self);
  // Disabled before the call, so that a Soon made from within it holds for another round.
  call.loop_->defer_enable(call.event_, 0);
  call.call_();
}

}  // namespace morvesta
