// Qt's own texts as the user meets them in the window: a right click on
// either box opens Qt's context menu, and its items are Japanese.
#include "window/qt_translations.h"

#include <QMenu>
#include <QTimer>

#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

// Right-clicks `box` and hands back the texts of the menu that opens, then
// closes it. The menu runs an event loop of its own, so a timer reads it.
QStringList ContextMenuOf(QLineEdit* box) {
  QStringList texts;
  QTimer poll;
  int tries = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu && ++tries < 100) return;
    poll.stop();
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text().section(u'\t', 0, 0);
    }
    menu->close();
  });
  poll.start(20);
  // Through the window, as the window system delivers a click: that is
  // where Qt turns a right click into a context menu request.
  const QPoint spot = box->mapTo(box->window(), QPoint(8, box->height() / 2));
  QTest::mouseClick(box->window()->windowHandle(), Qt::RightButton, {}, spot);
  if (!QTest::qWaitFor([&] { return !poll.isActive(); }, 3000)) ADD_FAILURE() << "no menu opened";
  return texts;
}

using QtTranslationsTest = FormTest;

TEST_F(QtTranslationsTest, QtsJapaneseCatalogueIsLoaded) {
  EXPECT_TRUE(UseJapaneseQtTranslations())
      << "qtbase_ja.qm, from qt6-translations-l10n, is missing";
}

TEST_F(QtTranslationsTest, EitherBoxsContextMenuIsInJapanese) {
  for (QLineEdit* box :
       {At<QLineEdit>(ControlName::maisu), At<QLineEdit>(ControlName::AutoTrialNum)}) {
    SCOPED_TRACE(box->objectName().toStdString());
    // Undo, Redo, Cut, Copy, Paste, Delete, Select All, as Qt's Japanese
    // catalogue says them.
    EXPECT_EQ(ContextMenuOf(box).join(u'|').toStdString(),
              "元に戻す(&U)|やり直す(&R)|切り取り(&T)|コピー(&C)|貼り付け(&P)|削除|すべてを選択");
  }
}

}  // namespace
}  // namespace morvesta::testing
