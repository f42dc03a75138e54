// Ends the program on SIGTERM as its close box would, so that the end of a
// session, a kiosk's supervisor or `kill` gives exit status 0 rather than a
// death by signal.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace morvesta {

// While one lives, SIGTERM closes every window on the event loop's next
// round; the last window closed ends the loop, and a run under way ends
// there and then, as on a click of the close box. Make at most one, after
// the QApplication.
class CloseOnTerminate final : public QObject {
 public:
  CloseOnTerminate();
  CloseOnTerminate(const CloseOnTerminate&) = delete;
  CloseOnTerminate& operator=(const CloseOnTerminate&) = delete;
  ~CloseOnTerminate() override;

 private:
  void Arrived();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace morvesta
