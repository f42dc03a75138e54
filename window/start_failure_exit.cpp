/*
 * Wraps Qt's message handler while starting is true, passing each message on first, and puts the
 * earlier handler back once.
 */
#include "window/start_failure_exit.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace morvesta {
namespace {

QtMessageHandler qtHandler = nullptr;
bool starting = false;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  qtHandler(type, context, message);
  if (type == QtFatalMsg && starting) {
    // _Exit need not flush streams, so stderr is flushed first.
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
}

}  // namespace

StartFailureExit::StartFailureExit() {
  starting = true;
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
