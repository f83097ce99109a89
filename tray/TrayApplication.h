#pragma once
// The application object as the tray logic sees it: its task-bar window, its forms, its
// minimise and restore notifications, message processing and the freeze of screen drawing.
//
// "The task-bar window" is the window that carries the application's task-bar entry;
// "parking" it under the hidden application window takes the entry off the task bar and
// "releasing" it gives it back its own place. A windowing system without such a window maps
// these to whatever keeps the application off the task bar while it sits in the tray.

#include <functional>
#include <vector>

#include "tray/TForm.h"

namespace zenolt::tray {

class ITrayApplication {
public:
    virtual ~ITrayApplication() = default;

    // The hidden, process-wide parent window, created on first use.
    virtual bool HiddenWindowExists() = 0;
    // Creates it; false when its window class cannot be registered.
    virtual bool CreateHiddenWindow() = 0;

    virtual bool TaskBarVisible() = 0;
    virtual bool TaskBarIconic() = 0;
    virtual void ParkTaskBar() = 0;
    virtual void ReleaseTaskBar() = 0;
    virtual void HideTaskBar() = 0;
    virtual void ShowTaskBarNormal() = 0;
    // Minimises the task-bar window without the system's minimise animation.
    virtual void MinimizeTaskBar() = 0;
    virtual void ForegroundTaskBar() = 0;
    virtual void ActivateTaskBar() = 0;
    virtual void ForegroundDesktop() = 0;
    // Ends a popup menu's modal loop cleanly (a message to the task-bar window).
    virtual void PostMenuEnd() = 0;

    // The framework's restore; raises the restore notification.
    virtual void Restore() = 0;
    virtual void NormalizeTopMost() = 0;
    virtual void ProcessMessages() = 0;
    // Freezes (true) or releases (false) drawing on the desktop.
    virtual void FreezeDrawing(bool freeze) = 0;

    virtual TForm* MainForm() = 0;
    // The application's forms in creation order.
    virtual std::vector<TForm*> Forms() = 0;

    // Replaces the application's minimise and restore handlers (empty functions remove them).
    virtual void SetMinimizeRestoreHandlers(std::function<void()> onMinimize,
                                            std::function<void()> onRestore) = 0;
};

}  // namespace zenolt::tray
