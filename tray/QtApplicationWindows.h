#pragma once
// The application as the tray logic sees it, on Qt. There is no separate task-bar window: a
// visible top-level window is its own task-bar entry, so hiding every window keeps the
// program off the task bar, and parking and releasing have nothing to move. The task-bar
// window's visible and minimised states are the main window's.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "tray/QtForm.h"
#include "tray/TrayApplication.h"

namespace zenolt::tray {

class QtApplicationWindows : public ITrayApplication {
public:
    explicit QtApplicationWindows(QWidget* mainWindow);
    ~QtApplicationWindows() override;

    bool HiddenWindowExists() override { return hiddenWindow_; }
    bool CreateHiddenWindow() override;
    bool TaskBarVisible() override;
    bool TaskBarIconic() override;
    void ParkTaskBar() override {}
    void ReleaseTaskBar() override {}
    void HideTaskBar() override {}
    void ShowTaskBarNormal() override;
    void MinimizeTaskBar() override;
    void ForegroundTaskBar() override {}
    void ActivateTaskBar() override {}
    void ForegroundDesktop() override {}
    void PostMenuEnd() override {}
    void Restore() override;
    void NormalizeTopMost() override {}
    void ProcessMessages() override;
    // No desktop-wide drawing freeze exists here; hiding is quick enough without one.
    void FreezeDrawing(bool) override {}
    TForm* MainForm() override { return main_.get(); }
    // Every top-level window but menus, tool tips and the tray's own windows.
    std::vector<TForm*> Forms() override;
    void SetMinimizeRestoreHandlers(std::function<void()> onMinimize,
                                    std::function<void()> onRestore) override;

    QtForm& Main() { return *main_; }

private:
    std::unique_ptr<QtForm> main_;
    std::map<QWidget*, std::unique_ptr<QtForm>> others_;
    std::function<void()> onMinimize_;
    std::function<void()> onRestore_;
    bool hiddenWindow_ = false;
};

}  // namespace zenolt::tray
