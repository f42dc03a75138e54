#include "window/close_on_terminate.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace morvesta {
namespace {

// A signal handler may call next to nothing of Qt's: it only writes a byte
// to a socket that the event loop watches, and the loop does the rest.
int wakeUp[2] = {-1, -1};  // written in the handler, read on the loop

void OnTerminate(int) {
  const int saved = errno;  // the code the signal interrupted may be about to read it
  const char byte = 1;
  // Never blocks: with bytes already waiting, one more changes nothing.
  [[maybe_unused]] const ssize_t written = ::write(wakeUp[0], &byte, 1);
  errno = saved;
}

}  // namespace

CloseOnTerminate::CloseOnTerminate() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, wakeUp) != 0) {
    std::perror("morvesta: SIGTERM will end the program without closing it");
    return;
  }
  notifier_ = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseOnTerminate::Arrived);
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

CloseOnTerminate::~CloseOnTerminate() {
  if (!notifier_) return;
  std::signal(SIGTERM, SIG_DFL);
  delete notifier_;
  ::close(wakeUp[0]);
  ::close(wakeUp[1]);
  wakeUp[0] = wakeUp[1] = -1;
}

void CloseOnTerminate::Arrived() {
  char bytes[16];
  while (::read(wakeUp[1], bytes, sizeof bytes) > 0) {
  }
  QApplication::closeAllWindows();
}

}  // namespace morvesta
