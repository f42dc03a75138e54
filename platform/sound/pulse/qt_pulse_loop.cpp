#include "platform/sound/pulse/qt_pulse_loop.h"

#include <pulse/timeval.h>
#include <sys/time.h>

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>

// The events' own types, which libpulse leaves to each main loop to define.
struct pa_io_event {
  pa_mainloop_api* api;
  int fd;
  pa_io_event_cb_t callback;
  void* userdata;
  pa_io_event_destroy_cb_t destroy = nullptr;
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
};

struct pa_time_event {
  pa_mainloop_api* api;
  pa_time_event_cb_t callback;
  void* userdata;
  pa_time_event_destroy_cb_t destroy = nullptr;
  QTimer* timer = nullptr;
  timeval at{};  // as libpulse gave it, for its callback
  std::chrono::steady_clock::time_point due{};
};

struct pa_defer_event {
  pa_mainloop_api* api;
  pa_defer_event_cb_t callback;
  void* userdata;
  pa_defer_event_destroy_cb_t destroy = nullptr;
  QTimer* timer = nullptr;
};

namespace morvesta {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// libpulse marks a time on the monotonic clock, rather than the wall
// clock, with this bit in its microseconds; libpulse's own loops read it
// so, and its connection and stream timers are set so.
constexpr suseconds_t kMonotonicBit = suseconds_t{1} << 30;

QObject& Owner(pa_mainloop_api* api) {
  return *static_cast<QObject*>(api->userdata);
}

// The steady clock runs on the monotonic clock, as libpulse's does.
Clock::time_point Due(const timeval& at) {
  if (at.tv_usec & kMonotonicBit) {
    return Clock::time_point(std::chrono::seconds(at.tv_sec) +
                             microseconds(at.tv_usec & ~kMonotonicBit));
  }
  timeval now{};
  pa_gettimeofday(&now);
  const bool future = pa_timeval_cmp(&at, &now) > 0;
  const microseconds left(future ? static_cast<std::int64_t>(pa_timeval_diff(&at, &now)) : 0);
  return Clock::now() + left;
}

// Qt's timers count whole milliseconds: wait the rest rounded up, and
// again if that still came early.
void Arm(pa_time_event* e) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(e->due - Clock::now());
  e->timer->start(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// A notifier or timer is stopped at once but deleted later, since it may
// be the one whose signal is being handled when libpulse frees its event.
void Release(QSocketNotifier*& notifier) {
  notifier->setEnabled(false);
  notifier->disconnect();
  notifier->deleteLater();
  notifier = nullptr;
}

void Release(QTimer*& timer) {
  timer->stop();
  timer->disconnect();
  timer->deleteLater();
  timer = nullptr;
}

pa_io_event* IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                   pa_io_event_cb_t callback, void* userdata) {
  auto* e = new pa_io_event{api, fd, callback, userdata};
  e->read = new QSocketNotifier(fd, QSocketNotifier::Read, &Owner(api));
  e->write = new QSocketNotifier(fd, QSocketNotifier::Write, &Owner(api));
  // Qt reports a hang-up or an error as readable; reading then finds it.
  QObject::connect(e->read, &QSocketNotifier::activated,
                   [e] { e->callback(e->api, e, e->fd, PA_IO_EVENT_INPUT, e->userdata); });
  QObject::connect(e->write, &QSocketNotifier::activated,
                   [e] { e->callback(e->api, e, e->fd, PA_IO_EVENT_OUTPUT, e->userdata); });
  e->api->io_enable(e, events);
  return e;
}

void IoEnable(pa_io_event* e, pa_io_event_flags_t events) {
  e->read->setEnabled((events & PA_IO_EVENT_INPUT) != 0);
  e->write->setEnabled((events & PA_IO_EVENT_OUTPUT) != 0);
}

void IoFree(pa_io_event* e) {
  Release(e->read);
  Release(e->write);
  if (e->destroy) e->destroy(e->api, e, e->userdata);
  delete e;
}

void IoSetDestroy(pa_io_event* e, pa_io_event_destroy_cb_t destroy) {
  e->destroy = destroy;
}

void TimeRestart(pa_time_event* e, const timeval* at) {
  if (!at) {
    e->timer->stop();
    return;
  }
  e->at = *at;
  e->due = Due(*at);
  Arm(e);
}

pa_time_event* TimeNew(pa_mainloop_api* api, const timeval* at, pa_time_event_cb_t callback,
                       void* userdata) {
  auto* e = new pa_time_event{api, callback, userdata};
  e->timer = new QTimer(&Owner(api));
  e->timer->setSingleShot(true);
  e->timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(e->timer, &QTimer::timeout, [e] {
    if (Clock::now() < e->due) {
      Arm(e);
      return;
    }
    e->callback(e->api, e, &e->at, e->userdata);
  });
  TimeRestart(e, at);
  return e;
}

void TimeFree(pa_time_event* e) {
  Release(e->timer);
  if (e->destroy) e->destroy(e->api, e, e->userdata);
  delete e;
}

void TimeSetDestroy(pa_time_event* e, pa_time_event_destroy_cb_t destroy) {
  e->destroy = destroy;
}

// A zero timer fires on every round of the event loop while it runs, as a
// deferred call of libpulse's runs on every round while it is enabled.
pa_defer_event* DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback, void* userdata) {
  auto* e = new pa_defer_event{api, callback, userdata};
  e->timer = new QTimer(&Owner(api));
  e->timer->setInterval(0);
  QObject::connect(e->timer, &QTimer::timeout, [e] { e->callback(e->api, e, e->userdata); });
  e->timer->start();  // enabled from the start, as in libpulse's own loops
  return e;
}

void DeferEnable(pa_defer_event* e, int enabled) {
  if (!enabled) {
    e->timer->stop();
  } else if (!e->timer->isActive()) {
    e->timer->start();
  }
}

void DeferFree(pa_defer_event* e) {
  Release(e->timer);
  if (e->destroy) e->destroy(e->api, e, e->userdata);
  delete e;
}

void DeferSetDestroy(pa_defer_event* e, pa_defer_event_destroy_cb_t destroy) {
  e->destroy = destroy;
}

// The window's loop is ended by the window, not by libpulse.
void Quit(pa_mainloop_api*, int) {}

}  // namespace

QtPulseLoop::QtPulseLoop() {
  api_.userdata = &owner_;
  api_.io_new = IoNew;
  api_.io_enable = IoEnable;
  api_.io_free = IoFree;
  api_.io_set_destroy = IoSetDestroy;
  api_.time_new = TimeNew;
  api_.time_restart = TimeRestart;
  api_.time_free = TimeFree;
  api_.time_set_destroy = TimeSetDestroy;
  api_.defer_new = DeferNew;
  api_.defer_enable = DeferEnable;
  api_.defer_free = DeferFree;
  api_.defer_set_destroy = DeferSetDestroy;
  api_.quit = Quit;
}

QtPulseLoop::~QtPulseLoop() = default;

}  // namespace morvesta
