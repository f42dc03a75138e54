#include "window/accessibility/announcer.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "window/accessibility/spoken_words.h"

namespace morvesta {
namespace {

// The words of a notice: a label, as Orca looks for one inside a
// notification, that paints nothing, since the bar is not to be seen.
class UnseenLabel final : public QLabel {
 public:
  UnseenLabel(const QString& words, QWidget* parent) : QLabel(words, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {}
};

void Unseen(QWidget& widget) {
  widget.setFocusPolicy(Qt::NoFocus);
  widget.setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace

Notice::Notice(QWidget* bar, const QString& words) : QWidget(bar), words_(words) {
  Unseen(*this);
  setGeometry(bar->rect());
  auto* label = new UnseenLabel(words, this);
  Unseen(*label);
  label->setGeometry(rect());
  // Made hidden, to be shown once in its place: showing is what a screen
  // reader announces.
  hide();
}

MessageBar::MessageBar(QWidget& window) : QWidget(&window), window_(window) {
  setObjectName(QStringLiteral("messages"));
  Unseen(*this);
  FitWindow();
  window.installEventFilter(this);
}

MessageBar& MessageBar::Of(QWidget& window) {
  if (auto* bar = window.findChild<MessageBar*>(QString(), Qt::FindDirectChildrenOnly)) return *bar;
  auto* bar = new MessageBar(window);
  bar->show();
  return *bar;
}

void MessageBar::FitWindow() {
  // Below the lowest control, where the window shows only its background:
  // Orca reads a status bar's items only where they have a size on screen.
  setGeometry(0, window_.height() - 1, window_.width(), 1);
  for (QWidget* child : findChildren<QWidget*>()) child->setGeometry(rect());
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize) FitWindow();
  return QWidget::eventFilter(watched, event);
}

void MessageBar::Show(const QString& words, std::chrono::milliseconds keep, bool aside) {
  if (last_) {
    last_->hide();
    QTimer::singleShot(keep, last_.data(), &QObject::deleteLater);
  }
  auto* notice = new Notice(this, words);
  last_ = notice;
  if (!aside) lastMessage_ = std::chrono::steady_clock::now();
  notice->show();
}

Announcer::Announcer(QWidget& window, std::chrono::milliseconds keep)
    : window_(window), keep_(keep) {}

void Announcer::Say(const QString& words) {
  Show(words, false);
}

void Announcer::SayAside(const QString& words) {
  Show(words, true);
}

void Announcer::Repeat() {
  const Notice* last = MessageBar::Of(window_).last();
  Show(last ? last->words() : NothingToRepeat(), false);
}

void Announcer::Show(const QString& words, bool aside) {
  if (!window_.isActiveWindow()) return;
  MessageBar::Of(window_).Show(words, keep_, aside);
}

QList<const Notice*> Announcer::notices() const {
  QList<const Notice*> kept;
  for (const Notice* notice :
       MessageBar::Of(window_).findChildren<Notice*>(Qt::FindDirectChildrenOnly)) {
    kept.append(notice);
  }
  return kept;
}

}  // namespace morvesta
