// Morvesta: opens the coin-tossing window and runs until it is closed.
#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "platform/sound/pulse/pulse_output.h"
#include "platform/sound/pulse/qt_pulse_loop.h"
#include "platform/sound/qt_sound_loop.h"
#include "platform/sound/toss_sound.h"
#include "window/close_on_terminate.h"
#include "window/form1.h"
#include "window/start_failure_exit.h"
#include "window/x11_desktop_entry.h"

#ifndef MORVESTA_APP_ID
#error "MORVESTA_APP_ID must name the desktop entry, as in io.github.morvesta.Morvesta"
#endif

int main(int argc, char** argv) {
  morvesta::StartFailureExit startFailure;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvesta"));
  // The desktop entry's name without ".desktop": a Wayland desktop matches
  // the window to its entry by it, and shows the entry's icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(MORVESTA_APP_ID));
  morvesta::CloseOnTerminate closeOnTerminate;
  // The sound waits for the clock, and talks to its server, on the window's
  // own event loop.
  morvesta::QtSoundLoop loop;
  morvesta::QtPulseLoop pulseLoop;
  morvesta::TossSound sound(loop, std::make_unique<morvesta::PulseOutput>(pulseLoop.api()));
  morvesta::Form1 form(sound, sound);
  morvesta::NameDesktopEntry(form, QStringLiteral(MORVESTA_APP_ID));
  form.show();
  // A platform that made no window for it, or one that shows only Vulkan
  // surfaces, which widgets do not draw on (vkkhrdisplay), has said why:
  // there is nothing to run.
  const QWindow* shown = form.windowHandle();
  if (!shown || !shown->handle() ||
      QGuiApplication::platformName() == QLatin1String("vkkhrdisplay")) {
    return EXIT_FAILURE;
  }
  startFailure.Started();
  return app.exec();
}
