// libpulse's main loop interface served by Qt's event loop, so that the
// toss sound talks to its server while the window goes on with its events:
// a QSocketNotifier for each of libpulse's file descriptors, a timer for
// each of its time events and a zero timer for each of its deferred calls.
// It works with whichever event dispatcher Qt runs on.
#pragma once

#include <pulse/mainloop-api.h>

#include <QObject>

namespace morvesta {

class QtPulseLoop final {
 public:
  QtPulseLoop();
  QtPulseLoop(const QtPulseLoop&) = delete;
  QtPulseLoop& operator=(const QtPulseLoop&) = delete;
  // Whoever made events on it has freed them by now.
  ~QtPulseLoop();

  pa_mainloop_api* api() { return &api_; }

 private:
  pa_mainloop_api api_{};
  QObject owner_;  // of the notifiers and timers
};

}  // namespace morvesta
