// Enter and Return press a focused button, as Space does, the way buttons
// behave elsewhere on the desktop.
#pragma once

class QAbstractButton;

namespace morvesta {

void LetEnterPress(QAbstractButton& button);

}  // namespace morvesta
