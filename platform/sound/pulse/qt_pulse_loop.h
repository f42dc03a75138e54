// Serves libpulse's main loop interface from Qt's event loop, so that the
// toss sound talks to its server while the window goes on with its events.
// Each of libpulse's file descriptors gets a QSocketNotifier, each of its
// time events a timer and each of its deferred calls a zero timer, so it
// works with whichever event dispatcher Qt runs on.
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
