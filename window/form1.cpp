#include "window/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>
#include <cstdlib>

#include "assets/picture_resources.h"
#include "window/accessibility/key_list.h"
#include "window/accessibility/spoken_words.h"
#include "window/accessibility/widget_roles.h"
#include "window/fonts.h"
#include "window/layout_table.h"
#include "window/qt_translations.h"
#include "window/to_qstring.h"
#include "window/window_placement.h"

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
  UseJapaneseQtTranslations();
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

// The bars in the order of their rows.
std::array<PictureBox*, kTallyRows> Bars(const FormWidgets& widgets) {
  std::array<PictureBox*, kTallyRows> bars{};
  for (int row = 0; row < kTallyRows; ++row) {
    bars[row] = widgets.At<PictureBox>({ControlName::CounterBar, static_cast<std::int16_t>(row)});
  }
  return bars;
}

// Ends the process where it stands. Nothing is kept beyond the window, so
// there is nothing to save, and a run half done has nothing to finish.
[[noreturn]] void EndNow() {
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace

QString OverflowMessage() {
  return QStringLiteral("値が範囲を超えています。\n-32768 から 32767 までの数を入力してください。");
}

Form1::Form1(SoundPlayer& sound, SweepPlayer& sweep)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      widgets_(Build(*this)),
      guard_(widgets_.At<QPushButton>({ControlName::ExitButton}), widgets_.All<QLineEdit>()),
      ops_(widgets_, sound, guard_, [this] { return running(); }),
      experiment_(ops_, random_),
      narrator_(
          *this, [this] { return experiment_.TrialsDone; }, kProgressEvery),
      tally_(*this, Bars(widgets_), sweep, [this] { state_.SweepHeard(); }),
      theory_(*this, widgets_, ops_),
      state_({experiment_, guard_, narrator_, ops_, sound, tally_, theory_}),
      barKeys_(
          Bars(widgets_), [this] { state_.SpaceOnBar(); }, [this] { state_.Silence(); },
          [this] { Announcer(*this).Repeat(); },
          {[this] { state_.ToggleTheory(); }, [this] { state_.TheoryOnBar(); },
           [this] { state_.CompareOnBar(); }},
          [this](int row) { state_.StepOnBar(row); },
          [this](bool faster) { state_.ChangePace(faster); }),
      hint_(*this, Bars(widgets_)) {
  // There from the start, so that a screen reader knows where the
  // window's messages are before the first of them.
  MessageBar::Of(*this);
  const auto bars = Bars(widgets_);
  guard_.LetKeyThroughOn(Qt::Key_L, {bars.begin(), bars.end()});
  // The marks are a view: the class watches the bars grow towards them.
  guard_.LetKeyThroughOn(Qt::Key_M, {bars.begin(), bars.end()});
  // The tally so far copies from wherever the focus is but the boxes,
  // whose own copy the run does not let through.
  std::vector<QWidget*> outsideBoxes(bars.begin(), bars.end());
  for (QPushButton* button : widgets_.All<QPushButton>()) outsideBoxes.push_back(button);
  guard_.LetKeyThroughOn(Qt::ControlModifier | Qt::Key_C, std::move(outsideBoxes));
  // The list of keys, from anywhere, in every state.
  std::vector<QWidget*> everywhere(bars.begin(), bars.end());
  for (QPushButton* button : widgets_.All<QPushButton>()) everywhere.push_back(button);
  for (QLineEdit* box : widgets_.All<QLineEdit>()) everywhere.push_back(box);
  guard_.LetKeyThroughOn(Qt::Key_F1, std::move(everywhere));
  connect(widgets_.At<QPushButton>({ControlName::StartButton}), &QPushButton::clicked, this,
          &Form1::StartClicked);
  connect(widgets_.At<QPushButton>({ControlName::ExitButton}), &QPushButton::clicked, this,
          &Form1::ExitClicked);
  connect(widgets_.At<QLineEdit>({ControlName::maisu}), &QLineEdit::textChanged, this,
          [this] { state_.CoinBoxChanged(); });
  // The sweep belongs to the bar it was asked for on.
  focus_ = connect(qApp, &QApplication::focusChanged, this, [this] { state_.Silence(); });
}

Form1::~Form1() {
  // Before the parts it reaches go: the window's own widgets still move
  // the focus as they are taken down.
  disconnect(focus_);
}

void Form1::StartClicked() {
  state_.BeginRun([this](bool overflowed) { RunEnded(overflowed); });
}

void Form1::RunEnded(bool overflowed) {
  if (!overflowed) return;
  QMessageBox box(QMessageBox::Warning, windowTitle(), OverflowMessage(), QMessageBox::Ok, this);
  box.exec();
}

void Form1::ExitClicked() {
  if (running()) EndNow();
  QApplication::quit();
}

void Form1::showEvent(QShowEvent* event) {
  // Show where the focus is from the start, not only after the first Tab:
  // a teacher at the keyboard can press スタート with the space bar at once.
  setAttribute(Qt::WA_KeyboardFocusChange);
  if (QWindow* native = windowHandle()) native->installEventFilter(this);
  QWidget::showEvent(event);
}

void Form1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // The window has one size. A desktop may still maximize it, by a key or
  // a double click on the title bar, and Qt's own title bar on Wayland
  // offers a maximize button of its own: each time the window goes back
  // to where and how it was.
  const Qt::WindowStates grown = Qt::WindowMaximized | Qt::WindowFullScreen;
  if (windowState() & grown) setWindowState(windowState() & ~grown);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  // A Wayland desktop applies the state it gives a window, and the place
  // that goes with it, only with the window's next frame. Gone back from
  // maximized, this window has nothing new to draw and would stay where
  // the desktop put it to maximize it; so each state the desktop gives is
  // answered with a frame.
  if (watched == windowHandle() && event->type() == QEvent::WindowStateChange) update();
  return QWidget::eventFilter(watched, event);
}

void Form1::keyPressEvent(QKeyEvent* event) {
  // Reaches the window from every control that has no use for it; the
  // boxes copy their own text.
  if (event->matches(QKeySequence::Copy)) {
    state_.CopyTally();
    return;
  }
  if (event->key() == Qt::Key_F1 && !(event->modifiers() & ~Qt::KeypadModifier)) {
    ShowKeys();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Form1::ShowKeys() {
  // A run goes on behind it; Escape or Enter closes it, and the focus
  // goes back where it was.
  QMessageBox box(QMessageBox::Information, windowTitle(), KeyHelpText(), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("keys"));
  box.exec();
}

void Form1::closeEvent(QCloseEvent* event) {
  if (running()) EndNow();
  QWidget::closeEvent(event);
}

}  // namespace morvesta
