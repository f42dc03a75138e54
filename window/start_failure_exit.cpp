#include "window/start_failure_exit.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace morvesta {
namespace {

QtMessageHandler qtHandler = nullptr;
bool starting = false;
bool noDisplay = false;

// Qt 6.4's words when its X11 platform, or its Wayland one, finds nothing
// to connect to. Qt's own last line then suggests reinstalling, which
// sends a teacher the wrong way.
bool SaysNoDisplay(const QString& message) {
  return message.startsWith(QLatin1String("could not connect to display")) ||
         message.startsWith(QLatin1String("Failed to create wl_display"));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  qtHandler(type, context, message);
  if (!starting) return;
  // A platform that fails may be followed by one that starts, so only the
  // fatal message that ends the start tells that no display was found.
  if (SaysNoDisplay(message)) noDisplay = true;
  if (type == QtFatalMsg) {
    if (noDisplay) {
      std::fputs(
          "morvesta: no display to open the window on; start Morvesta from a desktop session, "
          "or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a display that is running\n",
          stderr);
    }
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
}

}  // namespace

StartFailureExit::StartFailureExit() {
  starting = true;
  noDisplay = false;
  qtHandler = qInstallMessageHandler(OnMessage);
}

StartFailureExit::~StartFailureExit() {
  Started();
}

void StartFailureExit::Started() {
  // Makes the destructor's call harmless after an explicit one.
  if (!starting) return;
  starting = false;
  qInstallMessageHandler(qtHandler);
}

}  // namespace morvesta
