// The help window: the contents command and every help context open their own bundled page,
// and the pages' links lead to pages that exist.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include "help/HelpWindow.h"

namespace zenolt {
namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    // Creates one QApplication for the whole suite, and only if none exists yet; argc and argv are
    // static because QApplication keeps references to them for as long as it lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "help_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) {
            new QApplication(argc, argv);
        }
    }
};

TEST_F(HelpWindowTest, EachCommandOpensItsOwnPage) {
    struct Case {
        int context;  // 0: the contents command
        const char* page;
        const char* heading;
    } cases[] = {
        {0, "index.html", "Zenolt Help"},      {1101, "label.html", "The Label tab"},
        {1102, "icons.html", "The Icons tab"}, {1103, "options.html", "The Options tab"},
        {1104, "memo.html", "The Memo tab"},
    };
    THelpWindow window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Context 0 goes through ShowContents, because ShowContext(0) is treated as an unknown
        // context and returns false.
        if (c.context == 0) {
            window.ShowContents();
        } else {
            EXPECT_TRUE(window.ShowContext(c.context));
        }
        EXPECT_TRUE(window.isVisible());
        // Pages are loaded from the bundled Qt resources under qrc:/help/, so the source URL names
        // the exact page.
        EXPECT_EQ(window.Browser()->source(), QUrl(QString("qrc:/help/") + c.page));
        EXPECT_EQ(window.Browser()->documentTitle(), c.heading);
        EXPECT_TRUE(window.Browser()->toPlainText().startsWith(c.heading));
        EXPECT_EQ(window.windowTitle(), c.heading);
    }
}

TEST_F(HelpWindowTest, EscClosesTheWindow) {
    THelpWindow window;
    window.ShowContents();
    // The window is made active and the browser focused before the key press, so Esc reaches the
    // window as it would when a user presses it.
    QApplication::setActiveWindow(&window);
    window.Browser()->setFocus();
    QTest::keyClick(window.Browser(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HelpWindowTest, UnknownContextShowsTheContents) {
    THelpWindow window;
    EXPECT_TRUE(window.ShowContext(1103));
    for (int context : {0, 1100, 1105, -1}) {
        SCOPED_TRACE(context);
        EXPECT_FALSE(window.ShowContext(context));
        EXPECT_EQ(window.Browser()->source(), THelpWindow::ContentsUrl());
        window.ShowContext(1101);
    }
}

TEST_F(HelpWindowTest, EveryLinkBetweenPagesLeadsToABundledPage) {
    // Only relative links made of lowercase letters are checked: href="memo.html" captures
    // memo.html, while names with digits or absolute URLs are not matched.
    const QRegularExpression link("href=\"([a-z]+\\.html)");
    int links = 0;
    for (const char* page :
         {"index.html", "label.html", "icons.html", "options.html", "memo.html"}) {
        QFile file(QString(":/help/") + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& match : link.globalMatch(text)) {
            ++links;
            EXPECT_TRUE(QFile::exists(":/help/" + match.captured(1)))
                << page << " links to " << match.captured(1).toStdString();
        }
    }
    // Requiring more than 8 links keeps the test from passing when the pattern matches nothing.
    EXPECT_GT(links, 8);
}

TEST_F(HelpWindowTest, BackReturnsToThePreviousPage) {
    THelpWindow window;
    window.ShowContents();
    window.ShowContext(1102);
    // Going back from the icons page to the contents shows that ShowContext adds its page to the
    // browser history.
    window.Browser()->backward();
    EXPECT_EQ(window.Browser()->source(), THelpWindow::ContentsUrl());
}

}  // namespace
}  // namespace zenolt
