#include "tray/TrayFallbackWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zenolt::tray {

TrayFallbackWindow::TrayFallbackWindow(QMenu* menu, QWidget* parent) : QWidget(parent, Qt::Window) {
    setProperty("zenoltTrayOwn", true);  // not one of the windows that hiding closes
    setObjectName(QStringLiteral("TrayFallbackWindow"));
    setWindowTitle(QStringLiteral("Zenolt"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(tr("No notification area was found."), this);
    layout->addWidget(note);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* sub = action->menu()) {
            auto* button = new QToolButton(this);
            button->setText(action->text());
            button->setMenu(sub);  // built when it opens: rebuilt drive lists stay current
            button->setPopupMode(QToolButton::InstantPopup);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            layout->addWidget(button);
            continue;
        }
        auto* button = new QPushButton(action->text(), this);
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        layout->addWidget(button);
    }
    layout->addStretch();
    setFixedSize(sizeHint());
}

void TrayFallbackWindow::ShowNotice(const QString& text) {
    if (notice_ == nullptr) {
        // Made at the first notice, under the note: the commands keep their places.
        notice_ = new QPushButton(this);
        notice_->setObjectName(QStringLiteral("Notice"));
        connect(notice_, &QPushButton::clicked, this, [this] {
            notice_->hide();
            setFixedSize(sizeHint());
            emit noticeClicked();
        });
        static_cast<QBoxLayout*>(layout())->insertWidget(1, notice_);
    }
    // A "&" in a disk's title is shown, not taken for an accelerator.
    notice_->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    notice_->show();
    setFixedSize(sizeHint());
}

void TrayFallbackWindow::SetQuitQuestion(QAction* quit, std::function<bool()> ask) {
    quit_ = quit;
    ask_ = std::move(ask);
}

void TrayFallbackWindow::closeEvent(QCloseEvent* event) {
    // Closed, the window would only come back: it is the program's one presence on the screen.
    if (!quit_ || !ask_) {
        event->accept();
        return;
    }
    if (!ask_()) {
        event->ignore();
        return;
    }
    event->accept();
    quit_->trigger();
}

}  // namespace zenolt::tray
