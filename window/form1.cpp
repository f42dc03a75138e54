#include "window/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <cstdlib>

#include "assets/coin_pictures.h"
#include "platform/overflow.h"
#include "window/accessibility.h"
#include "window/fonts.h"
#include "window/layout_table.h"
#include "window/placement.h"
#include "window/qt_text.h"
#include "window/toolkit_texts.h"

namespace morvesta {
namespace {

// The fonts must be in place before the first label measures itself; Qt's
// own texts are Japanese like the window's.
FormWidgets Build(QWidget& form) {
  UseJapaneseFonts();
  // A widget takes the application's font when it is made, and the window
  // was made before that font was set; the controls take the window's.
  // Without this, every label measures itself in Qt's default font, loading
  // faces it never draws with, and is drawn in another.
  form.setFont(QApplication::font());
  UseJapaneseToolkitTexts();
  InstallAccessibility();
  const layout::FormRow& row = layout::Form1Row();
  form.setWindowTitle(ToQString(row.caption));
  // The window system is handed every size as raw pixels; title bars and
  // task lists ask for 64 at most, and the desktop takes larger ones from
  // the installed icon theme.
  form.setWindowIcon(MorvestaIcon(64));
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, ToQColor(row.back));
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  const QRect client = TwipsToPixels(row.left, row.top, row.width, row.height);
  PlaceOnScreen(form, client);
  form.setFixedSize(client.size());
  FormWidgets widgets = BuildForm(form, layout::Form1Controls(), LoadSamplePictures());
  SetCaptions(widgets, layout::Form1Captions());
  return widgets;
}

// Seldom enough that a listener hears the run, not a stream of numbers.
constexpr std::chrono::seconds kProgressEvery{10};

// Ends the process where it stands. Nothing is kept beyond the window, so
// there is nothing to save, and unwinding a run from inside a toss would
// only make the teacher wait.
[[noreturn]] void EndNow() {
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace

QString OverflowMessage() {
  return QStringLiteral("値が範囲を超えています。\n-32768 から 32767 までの数を入力してください。");
}

Form1::Form1(SoundPlayer& sound)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      widgets_(Build(*this)),
      guard_(widgets_.At<QPushButton>({ControlName::ExitButton}),
             {widgets_.At<QLineEdit>({ControlName::maisu}),
              widgets_.At<QLineEdit>({ControlName::AutoTrialNum})}),
      sound_(sound),
      ops_(widgets_, sound, guard_),
      experiment_(ops_, random_),
      narrator_(
          *this, [this] { return experiment_.TrialsDone; }, kProgressEvery) {
  connect(widgets_.At<QPushButton>({ControlName::StartButton}), &QPushButton::clicked, this,
          &Form1::StartClicked);
  connect(widgets_.At<QPushButton>({ControlName::ExitButton}), &QPushButton::clicked, this,
          &Form1::ExitClicked);
}

void Form1::StartClicked() {
  if (guard_.running()) return;
  bool overflowed = false;
  narrator_.Begin();
  try {
    RunGuard::Scope run(guard_);
    experiment_.Run();
  } catch (const OverflowError&) {
    // The run stopped at the step that overflowed; the window goes on idle
    // with whatever that step left behind.
    overflowed = true;
  }
  // No toss follows soon, however the run ended.
  sound_.Rest();
  // The end is told before the coins and bars catch up with the run: a
  // screen reader then has it ahead of their changes, not a second behind.
  if (!overflowed) {
    narrator_.End(experiment_.TrialsDone, std::span(experiment_.HeadTally).first<11>());
  }
  ops_.RunEnded();
  if (overflowed) {
    // The message box is read as it opens; nothing else is told.
    narrator_.Stop();
    QMessageBox box(QMessageBox::Warning, windowTitle(), OverflowMessage(), QMessageBox::Ok, this);
    box.exec();
  }
}

void Form1::ExitClicked() {
  if (guard_.running()) EndNow();
  QApplication::quit();
}

void Form1::showEvent(QShowEvent* event) {
  // Show where the focus is from the start, not only after the first Tab:
  // a teacher at the keyboard can press スタート with the space bar at once.
  setAttribute(Qt::WA_KeyboardFocusChange);
  QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
  if (guard_.running()) EndNow();
  QWidget::closeEvent(event);
}

}  // namespace morvesta
