#pragma once
// THelpWindow: the program's help, HTML pages compiled into the program (resources/help/) and
// shown in a browser window of their own. The window lives for the whole run and is only shown
// and hidden; closing it never ends the program.
//
// Contents: the index page. Contexts: one page per tab of the main window,
//   1101 Label, 1102 Icons, 1103 Options, 1104 Memo.

#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace zenolt {

inline constexpr int kHelpContextLabel = 1101;
inline constexpr int kHelpContextIcons = 1102;
inline constexpr int kHelpContextOptions = 1103;
inline constexpr int kHelpContextMemo = 1104;

class THelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // The contents page, shown and brought to the front.
    void ShowContents();
    // The page of a help context. An unknown context shows the contents and returns false.
    bool ShowContext(int context);

    // qrc URL of the contents page and of a context's page (empty for an unknown context).
    static QUrl ContentsUrl();
    static QUrl ContextUrl(int context);

    QTextBrowser* Browser() const { return browser_; }

private:
    void ShowPage(const QUrl& url);

    QTextBrowser* browser_;
    QPushButton* contents_button_;
    QPushButton* back_button_;
    QPushButton* forward_button_;
};

}  // namespace zenolt
