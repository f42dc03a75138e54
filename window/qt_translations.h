// Puts Qt's own texts in the window's language. The boxes' context menu
// (元に戻す, 貼り付け, すべてを選択, ...) and the message box's button come
// from Qt, not from the layout, and are English unless Qt's Japanese
// catalogue is loaded.
#pragma once

namespace morvesta {

// Loads Qt's Japanese translations (qtbase_ja.qm, from Debian's
// qt6-translations-l10n) from Qt's translations folder, whatever the
// desktop's locale. Safe to call again; false if the catalogue is missing,
// and the texts stay English then.
bool UseJapaneseQtTranslations();

}  // namespace morvesta
