// Morvesta: opens the coin-tossing window and runs until it is closed.
#include <QApplication>

#include "window/form1.h"

#ifdef MORVESTA_HAVE_TOSS_SOUND
#include "platform/sound/toss_sound.h"
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvesta"));
#ifdef MORVESTA_HAVE_TOSS_SOUND
  morvesta::TossSound sound;
#else
  morvesta::SilentSound sound;
#endif
  morvesta::Form1 form(sound);
  form.show();
  return app.exec();
}
