// The preview window offscreen: its commands, page moves, zoom modes, Save and Load.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include "labels/MemoryDataSet.h"
#include "labels/TPreviewWindow.h"
#include "tests/catalog/TempTree.h"
#include "tests/labels/TestApplication.h"

namespace zenolt::labels {
namespace {

// A report of three pages: one detail band a page.
struct ThreePages {
    ThreePages() : disks("Disks") {
        for (int i = 0; i < 3; ++i) disks.AddRow({{"DISKNAME", "Disk " + std::to_string(i)}});
        data.Add(&disks);
        report.page.paper_size = kPaperCustom;
        report.page.width = 1000;
        report.page.length = 500;
        auto band = std::make_unique<TReportBand>();
        band->name = "BAND1";
        band->height = 300;
        band->width = 800;
        band->layout.force_new_page = true;
        report.bands.push_back(std::move(band));
    }
    MemoryDataSet disks;
    DataSetRegistry data;
    TLabelReport report;
};

// The Outlines box draws the sheet's label places over the page; it is off at first and
// disabled for pages that came without them.
TEST(PreviewWindow, OutlinesBoxShowsTheLabelPlaces) {
    EnsureApp<QApplication>();
    ThreePages three;
    RecordedPages pages;
    ASSERT_TRUE(RecordReport(three.report, three.data, &pages).ok());
    pages.outlines_mm = {QRectF(10, 10, 40, 20)};
    TPreviewWindow window;
    window.resize(600, 500);
    window.SetPages(pages);
    window.SetZoom(TPreviewWindow::ZoomMode::kActual);
    QCheckBox* box = window.findChild<QCheckBox*>("Outlines");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    QWidget* view = window.findChild<QScrollArea*>()->widget();
    // The outline's top edge, 10 mm down, in the middle of its width.
    const double px = window.Scale() * RecordedPages::kRecordDpi / 25.4;
    const auto edge_inked = [&] {
        const QImage shot = view->grab().toImage();
        const int x0 = int(std::max(0.0, (view->width() - 100 * px) / 2) + 30 * px);
        const int y0 = int(8 + 10 * px);
        for (int y = y0 - 2; y <= y0 + 2; ++y) {
            if (qGray(shot.pixel(x0, y)) < 230) return true;
        }
        return false;
    };
    EXPECT_FALSE(edge_inked());
    box->setChecked(true);
    EXPECT_TRUE(edge_inked());
    pages.outlines_mm.clear();
    window.SetPages(pages);
    EXPECT_FALSE(box->isEnabled());
}

TEST(PreviewWindow, CommandsAndPages) {
    EnsureApp<QApplication>();
    ThreePages three;
    RecordedPages pages;
    ASSERT_TRUE(RecordReport(three.report, three.data, &pages).ok());
    // The first band starts a page of its own after the empty first page.
    ASSERT_GE(pages.pages.size(), 3u);
    const int n = int(pages.pages.size());

    TPreviewWindow window;
    for (const char* caption :
         {"Zoom to fit", "Zoom to 100%", "Zoom to page width", "First Page", "Previous page",
          "Next page", "Last page", "Printer setup", "Print", "Save", "Load"}) {
        EXPECT_NE(window.Action(caption), nullptr) << caption;
    }
    bool has_close = false;
    for (QPushButton* b : window.findChildren<QPushButton*>()) has_close |= b->text() == "&Close";
    EXPECT_TRUE(has_close);
    window.SetWorking();
    EXPECT_EQ(window.StatusText(), "Working...");
    window.SetPages(pages);
    EXPECT_EQ(window.Zoom(), TPreviewWindow::ZoomMode::kFit);
    EXPECT_EQ(window.StatusText(), QString("Page 1 of %1").arg(n));
    EXPECT_FALSE(window.Action("Previous page")->isEnabled());

    struct Step {
        const char* action;
        int page;
    } steps[] = {{"Next page", 1},
                 {"Last page", n - 1},
                 {"Next page", n - 1},
                 {"Previous page", n - 2},
                 {"First Page", 0}};
    for (const Step& s : steps) {
        window.Action(s.action)->trigger();
        EXPECT_EQ(window.CurrentPage(), s.page) << s.action;
    }
    window.Action("Zoom to 100%")->trigger();
    EXPECT_EQ(window.Zoom(), TPreviewWindow::ZoomMode::kActual);
    EXPECT_NEAR(window.Scale(), window.logicalDpiX() / RecordedPages::kRecordDpi, 1e-9);
    window.Action("Zoom to fit")->trigger();
    EXPECT_EQ(window.Zoom(), TPreviewWindow::ZoomMode::kFit);

    // Save, then Load what was saved; a PDF is offered too.
    TempTree tree;
    const QString file = QString::fromStdString(tree.Path("pages.znlp"));
    const QString pdf = QString::fromStdString(tree.Path("pages.pdf"));
    window.ChooseSaveFile = [&](const QString&) { return file; };
    window.Action("Save")->trigger();
    window.ChooseSaveFile = [&](const QString&) { return pdf; };
    window.Action("Save")->trigger();
    EXPECT_GT(QFile(pdf).size(), 100);
    TPreviewWindow other;
    QString message;
    other.ShowMessage = [&](const QString& m) { message = m; };
    other.ChooseLoadFile = [&](const QString&) { return file; };
    other.Action("Load")->trigger();
    EXPECT_EQ(int(other.pages().pages.size()), n);
    EXPECT_TRUE(message.isEmpty());
    other.ChooseLoadFile = [&](const QString&) { return pdf; };  // not a pages file
    other.Action("Load")->trigger();
    EXPECT_TRUE(message.startsWith("Cannot read"));
    EXPECT_EQ(int(other.pages().pages.size()), n);
}

// The window opens on the whole page, fits the screen, and keeps Print and Close in sight; Ctrl+P
// prints and Esc closes.
TEST(PreviewWindow, OpensFittedOnTheScreen) {
    EnsureApp<QApplication>();
    ThreePages three;
    RecordedPages pages;
    ASSERT_TRUE(RecordReport(three.report, three.data, &pages).ok());
    TPreviewWindow window;
    window.SetPages(pages);
    window.show();
    QApplication::processEvents();
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_LE(window.frameGeometry().width(), screen.width());
    EXPECT_LE(window.frameGeometry().height(), screen.height());
    EXPECT_EQ(window.Zoom(), TPreviewWindow::ZoomMode::kFit);
    // The page is painted whole: the view is as large as the fitted page.
    const QWidget* view = window.findChild<QScrollArea*>()->widget();
    const double record_px_per_mm = RecordedPages::kRecordDpi / 25.4;
    EXPECT_GE(view->width(), int(pages.width_mm * record_px_per_mm * window.Scale()));
    EXPECT_GE(view->height(), int(pages.height_mm * record_px_per_mm * window.Scale()));
    EXPECT_GT(view->width(), 300);
    for (const char* caption : {"&Print", "&Close"}) {
        bool visible = false;
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            visible |= b->text() == caption && b->isVisible();
        }
        EXPECT_TRUE(visible) << caption;
    }
    EXPECT_EQ(window.Action("Print")->shortcut(), QKeySequence(QKeySequence::Print));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(PreviewWindow, CatalogueReleasedBeforeTheWindowWaits) {
    EnsureApp<QApplication>();
    ThreePages three;
    bool released = false, released_before_wait = false;
    // Closes the window as soon as it waits for the user, noting whether the release came first.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            released_before_wait = released;
            w->close();
        }
    });
    closer.start(10);
    ASSERT_TRUE(PreviewReport(three.report, three.data, nullptr, [&] { released = true; }).ok());
    EXPECT_TRUE(released);
    EXPECT_TRUE(released_before_wait);
}

}  // namespace
}  // namespace zenolt::labels
