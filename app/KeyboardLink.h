#pragma once
// A link label the keyboard reaches: Tab stops on it, and Enter or Space opens it, as they press
// a focused button. A rich-text label alone would leave Space unused and let Enter through to
// the window's default button.

#include <functional>

class QLabel;

namespace zenolt {

// Makes label's link reachable by Tab; open runs on a click, Enter or Space.
void MakeKeyboardLink(QLabel* label, std::function<void()> open);

}  // namespace zenolt
