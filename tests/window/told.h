// What a window has told a screen reader, as a screen reader finds it:
// each message a notification with no name of its own whose words are in
// the one label inside it, all of them in the window's status bar, which
// lies at the window's bottom edge and paints nothing. The last message is
// the one shown; those before are hidden, but kept a while.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include "window/accessibility/announcer.h"

namespace morvesta::testing {

inline QStringList Told(QWidget& window) {
  QStringList told;
  MessageBar& bar = MessageBar::Of(window);
  QAccessibleInterface* status = QAccessible::queryAccessibleInterface(&bar);
  EXPECT_EQ(status->role(), QAccessible::StatusBar);
  EXPECT_EQ(status->parent(), QAccessible::queryAccessibleInterface(&window));
  EXPECT_TRUE(bar.isVisible() || !window.isVisible());
  EXPECT_EQ(bar.geometry(), QRect(0, window.height() - 1, window.width(), 1));
  const QList<Notice*> notices = bar.findChildren<Notice*>(Qt::FindDirectChildrenOnly);
  for (Notice* notice : notices) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(notice);
    EXPECT_EQ(read->role(), QAccessible::Notification);
    EXPECT_EQ(read->text(QAccessible::Name), "");
    EXPECT_EQ(read->parent(), status);
    EXPECT_EQ(read->childCount(), 1);
    if (read->childCount() == 1) {
      QAccessibleInterface* words = read->child(0);
      EXPECT_EQ(words->role(), QAccessible::StaticText);
      EXPECT_EQ(words->text(QAccessible::Name), notice->words());
      EXPECT_TRUE(words->relations().isEmpty());
    }
    // Only the newest is shown.
    EXPECT_EQ(notice->isVisible(), notice == bar.last() && window.isVisible())
        << notice->words().toStdString();
    told << notice->words();
  }
  return told;
}

}  // namespace morvesta::testing
