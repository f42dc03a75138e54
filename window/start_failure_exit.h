// A Qt platform that cannot start (no X display, no Wayland compositor, no
// screen for linuxfb, a platform name mistyped) is a setting to fix, not a
// crash: Qt says why, and the program ends with status 1 instead of
// aborting, which would leave a core dump and a desktop's crash report
// behind. Where Qt found no display, a line of the program's own follows
// Qt's and says how to give it one.
#pragma once

namespace morvesta {

// From its making until Started, a fatal message from Qt, once Qt's own
// message handler has written it, ends the program with status 1. Make it
// just before the QApplication, and call Started once the window is shown:
// any later fatal message is a fault and aborts as usual.
class StartFailureExit {
 public:
  StartFailureExit();
  StartFailureExit(const StartFailureExit&) = delete;
  StartFailureExit& operator=(const StartFailureExit&) = delete;
  ~StartFailureExit();

  void Started();
};

}  // namespace morvesta
