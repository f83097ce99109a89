#pragma once
// A top-level QWidget as a TForm. Its close path (close box, close()) runs the form's close
// handler chain; caNone keeps the window open. Showing brings the window back in its normal
// state, raised and active (a window hidden while minimised would otherwise come back
// minimised).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "tray/TForm.h"

namespace zenolt::tray {

class QtForm : public QObject, public TForm {
    Q_OBJECT
public:
    explicit QtForm(QWidget* widget);
    ~QtForm() override;

    bool Visible() const override;
    void Show() override;
    void Hide() override;
    void ShowWindowNormal() override;
    void Close() override;

    QWidget* Widget() const { return widget_; }
    // Called (posted, after the state change is handled) when the window gets minimised.
    void SetOnMinimized(std::function<void()> handler) { onMinimized_ = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    std::function<void()> onMinimized_;
};

}  // namespace zenolt::tray
