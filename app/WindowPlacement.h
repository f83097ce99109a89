#pragma once
// Where the program's windows appear: the main window and the About box in the middle of the
// screen, as the window manager would otherwise leave them wherever it likes (0,0 without one).

class QWidget;

namespace zenolt {

// Moves a top-level window, sized already, so that it stands in the middle of the usable area
// of its screen. Call it before the window is shown; its size must be final.
void CentreOnScreen(QWidget* window);

}  // namespace zenolt
