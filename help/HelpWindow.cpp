/*
 * Builds the help window: a row of Contents, Back and Forward buttons above a text browser that
 * shows help pages compiled in under qrc:/help/. A help context number is mapped to its page
 * through PageOfContext and ContextUrl, and a number with no page falls back to the contents page.
 * Every public Show call goes through ShowPage, which loads the page and then brings the window
 * forward. The browser's history signals switch the Back and Forward buttons on and off, and the
 * page title sets the window title.
 */
#include "help/HelpWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace zenolt {

namespace {

// Each of the four known contexts has one file name; any other number gives nullptr, which
// ContextUrl turns into an empty QUrl.
const char* PageOfContext(int context) {
    switch (context) {
        case kHelpContextLabel:
            return "label.html";
        case kHelpContextIcons:
            return "icons.html";
        case kHelpContextOptions:
            return "options.html";
        case kHelpContextMemo:
            return "memo.html";
        default:
            return nullptr;
    }
}

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("Zenolt Help");
    // A window of its own with no close button of its own: Esc puts it away.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::hide);

    contents_button_ = new QPushButton("Contents", this);
    back_button_ = new QPushButton("Back", this);
    forward_button_ = new QPushButton("Forward", this);
    // Both buttons start disabled because there is no history yet; the backwardAvailable and
    // forwardAvailable connections below enable them as the browser moves.
    back_button_->setEnabled(false);
    forward_button_->setEnabled(false);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    // Pages link to each other inside the window; a web address goes to the user's browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents_button_);
    buttons->addWidget(back_button_);
    buttons->addWidget(forward_button_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);

    connect(contents_button_, &QPushButton::clicked, this,
            [this] { browser_->setSource(ContentsUrl()); });
    connect(back_button_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_button_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_button_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_button_, &QPushButton::setEnabled);
    // Runs after every page change, including Back and Forward; a page without a title falls back
    // to the program's name.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QString("Zenolt Help") : title);
    });

    resize(560, 480);
}

// Shares the qrc:/help/ prefix with ContextUrl, so every page lives in the same resource folder.
QUrl THelpWindow::ContentsUrl() { return QUrl("qrc:/help/index.html"); }

QUrl THelpWindow::ContextUrl(int context) {
    const char* page = PageOfContext(context);
    return page == nullptr ? QUrl() : QUrl(QString("qrc:/help/") + page);
}

void THelpWindow::ShowContents() { ShowPage(ContentsUrl()); }

bool THelpWindow::ShowContext(int context) {
    const QUrl url = ContextUrl(context);
    // An unknown context still shows something (the contents), but the false result lets the
    // caller tell that it fell back.
    ShowPage(url.isEmpty() ? ContentsUrl() : url);
    return !url.isEmpty();
}

void THelpWindow::ShowPage(const QUrl& url) {
    browser_->setSource(url);
    // showNormal also restores a window that is hidden or minimized; raise and activateWindow then
    // put it in front and give it the focus.
    showNormal();
    raise();
    activateWindow();
}

}  // namespace zenolt
