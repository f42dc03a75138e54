// Every key of the window, told by the program itself: F1 opens the list,
// from anywhere and in every state, and the README and both manual pages
// give the same list.
#include "window/accessibility/key_list.h"

#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

using N = ControlName;

QString Read(const char* path) {
  QFile file(QStringLiteral(MORVESTA_SOURCE_DIR "/") + path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

// The open list of keys: its text, once it has been closed with `close`.
QString OpenAndClose(QWidget* on, Qt::Key close) {
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    shown = box->text();
    QTest::keyClick(box, close);
  });
  QTest::keyClick(on, Qt::Key_F1);
  return shown;
}

TEST_F(FormTest, F1ListsEveryKeyFromAnyControlAndGivesTheFocusBack) {
  struct Case {
    QWidget* on;
    Qt::Key close;
  };
  const Case cases[] = {
      {At(N::StartButton), Qt::Key_Escape},
      {At(N::maisu), Qt::Key_Return},
      {At(N::CounterBar, 4), Qt::Key_Escape},
  };
  for (const Case& test : cases) {
    test.on->setFocus();
    const QString shown = OpenAndClose(test.on, test.close);
    EXPECT_EQ(shown, KeyHelpText());
    for (const KeyEntry& key : WindowKeys()) {
      EXPECT_TRUE(shown.contains(
          QString::fromUtf16(key.japanese.data(), static_cast<qsizetype>(key.japanese.size()))));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The window's focus, which it has again as it is active again.
    EXPECT_EQ(form.focusWidget(), test.on);
  }
}

// During a run the list opens too and the run goes on behind it.
TEST_F(FormTest, F1DuringARunOpensTheListAndTheRunGoesOn) {
  Type(At<QLineEdit>(N::AutoTrialNum), "5");
  auto* bar = At(N::CounterBar, 2);
  bar->setFocus();
  int tossedWhileOpen = 0;
  bool opened = false;
  sound.during = [&] {
    if (sound.plays != 2) return;
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        opened = true;
        const int before = sound.plays;
        QTest::qWait(50);
        tossedWhileOpen = sound.plays - before;
        QTest::keyClick(box, Qt::Key_Escape);
      });
      QTest::keyClick(bar, Qt::Key_F1);
    });
  };
  At<QPushButton>(N::StartButton)->click();
  WaitForTheEnd();
  EXPECT_TRUE(opened);
  EXPECT_GT(tossedWhileOpen, 0) << "the run waited for the list";
  EXPECT_EQ(sound.plays, 5);
  EXPECT_EQ(form.focusWidget(), bar);
}

// The README and both manual pages give every key of the list.
TEST(KeyListTest, TheReadmeAndTheManualPagesGiveEveryKey) {
  const QString readme = Read("README.md");
  const QString english = Read("man/morvesta.1.in");
  const QString japanese = Read("man/ja/morvesta.1.in");
  for (const KeyEntry& key : WindowKeys()) {
    const QString keys =
        QString::fromUtf16(key.keys.data(), static_cast<qsizetype>(key.keys.size()));
    const QString said =
        QString::fromUtf16(key.japanese.data(), static_cast<qsizetype>(key.japanese.size()));
    const QString english_words =
        QString::fromUtf8(key.english.data(), static_cast<qsizetype>(key.english.size()));
    EXPECT_TRUE(readme.contains(keys + " — " + english_words)) << keys.toStdString();
    EXPECT_TRUE(english.contains(keys + "\n" + english_words)) << keys.toStdString();
    EXPECT_TRUE(japanese.contains(keys + "\n" + said)) << keys.toStdString();
  }
}

}  // namespace
}  // namespace morvesta::testing
