// Morvesta: opens the coin-tossing window and runs until it is closed.
#include <QApplication>

#include "platform/sound/toss_sound.h"
#include "window/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvesta"));
  morvesta::TossSound sound;
  morvesta::Form1 form(sound);
  form.show();
  return app.exec();
}
