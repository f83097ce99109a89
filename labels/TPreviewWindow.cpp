/*
 * Builds the preview dialog around a PageView that paints the current recorded page, scaled and
 * centred on a grey field inside a scroll area. Every change of pages, page number, zoom or window
 * size goes through Refresh. Refresh resizes the view to the scaled paper, repaints it, rewrites
 * the status line, and enables the toolbar actions (found by caption) that suit the page count.
 * The constructor sets the file choosers and ShowMessage, which may be replaced afterwards.
 * PreviewReport shows the window in its "Working..." state, records the pages, calls release, then
 * runs the dialog modally.
 */
#include "labels/TPreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "labels/RunPrinter.h"

namespace zenolt::labels {

// Holds no state beyond the window pointer; at each paint it asks the window for the pages, the
// page number, the scale and the outline setting.
class PageView : public QWidget {
public:
    explicit PageView(TPreviewWindow* window) : window_(window) {}
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const RecordedPages& pages = window_->pages();
        if (pages.pages.empty()) return;
        const double s = window_->Scale();
        const QSizeF paper = PaperPixels() * s;
        // The sheet is centred across the view and kept 8 pixels from the top; when the paper is
        // wider than the view its left edge is held at 0 rather than going negative.
        const QRectF sheet(std::max(0.0, (width() - paper.width()) / 2), 8, paper.width(),
                           paper.height());
        p.fillRect(sheet, Qt::white);
        p.setClipRect(sheet);
        // Translating before scaling lets the recorded picture draw in recorded pixels from 0,0,
        // while the clip keeps it inside the white sheet.
        p.translate(sheet.topLeft());
        p.scale(s, s);
        p.drawPicture(0, 0, pages.pages[size_t(window_->CurrentPage())]);
        if (window_->ShowsOutlines()) {
            // Outlines are kept in millimetres, and f turns them into recorded pixels (kRecordDpi
            // per 25.4 mm); the painter's scale then carries them to the screen, and pen width 0
            // keeps the dashes one pixel wide at any zoom.
            const double f = RecordedPages::kRecordDpi / 25.4;
            p.setPen(QPen(QColor(160, 160, 160), 0, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            for (const QRectF& r : pages.outlines_mm) {
                p.drawRect(QRectF(r.x() * f, r.y() * f, r.width() * f, r.height() * f));
            }
        }
    }
    // Paper size in recorded pixels: a page 25.4 mm wide is exactly kRecordDpi pixels wide.
    QSizeF PaperPixels() const {
        const RecordedPages& pages = window_->pages();
        const double f = RecordedPages::kRecordDpi / 25.4;
        return QSizeF(pages.width_mm * f, pages.height_mm * f);
    }

private:
    TPreviewWindow* window_;
};

TPreviewWindow::TPreviewWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Preview");
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QToolBar(this);
    layout->addWidget(toolbar);
    // Each action goes into actions_ so that Action() can find it by caption later; changing a
    // caption here silently breaks the lookups in Refresh and in the shortcut setup below.
    auto add = [&](const QString& caption, std::function<void()> run) {
        QAction* a = toolbar->addAction(caption);
        connect(a, &QAction::triggered, this, [run] { run(); });
        actions_.push_back(a);
    };
    add("Zoom to fit", [this] { SetZoom(ZoomMode::kFit); });
    add("Zoom to 100%", [this] { SetZoom(ZoomMode::kActual); });
    add("Zoom to page width", [this] { SetZoom(ZoomMode::kPageWidth); });
    toolbar->addSeparator();
    add("First Page", [this] { GoTo(0); });
    // The lambdas read current_ when triggered, and GoTo clamps, so Previous on the first page or
    // Next on the last one stays put.
    add("Previous page", [this] { GoTo(current_ - 1); });
    add("Next page", [this] { GoTo(current_ + 1); });
    add("Last page", [this] { GoTo(int(pages_.pages.size()) - 1); });
    toolbar->addSeparator();
    add("Printer setup", [this] { RunPrinter::Instance().Setup(this); });
    add("Print", [this] { PrintPages(); });
    // Ctrl+P works wherever the focus is, the toolbar's overflow included.
    Action("Print")->setShortcut(QKeySequence::Print);
    Action("Print")->setShortcutContext(Qt::WindowShortcut);
    addAction(Action("Print"));
    add("Save", [this] {
        // The chosen path's extension decides the format in Save; an empty path means the chooser
        // was cancelled and nothing happens.
        const QString path = ChooseSaveFile("Zenolt pages (*.znlp);;PDF files (*.pdf)");
        if (!path.isEmpty() && !Save(path)) ShowMessage("Cannot write " + path);
    });
    add("Load", [this] {
        const QString path = ChooseLoadFile("Zenolt pages (*.znlp)");
        if (!path.isEmpty() && !Load(path)) ShowMessage("Cannot read " + path);
    });
    scroll_ = new QScrollArea(this);
    view_ = new PageView(this);
    scroll_->setWidget(view_);
    // Not resizable because Refresh sizes the view itself from the scaled paper, so scroll bars
    // appear when the page is larger than the viewport.
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    bottom->addWidget(status_, 1);
    // Where each label of the sheet sits; shown on the screen only.
    outlines_ = new QCheckBox("&Outlines", this);
    outlines_->setObjectName("Outlines");
    outlines_->setToolTip("Outline every label place of the sheet (not printed)");
    // Toggling only repaints, because ShowsOutlines is read at paint time.
    connect(outlines_, &QCheckBox::toggled, this, [this] { view_->update(); });
    bottom->addWidget(outlines_);
    // Print and Close stay in sight however narrow the window (Esc closes too, as in any dialog).
    print_ = new QPushButton("&Print", this);
    connect(print_, &QPushButton::clicked, this, [this] { PrintPages(); });
    bottom->addWidget(print_);
    auto* close = new QPushButton("&Close", this);
    // Accepting ends the exec that PreviewReport waits in.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // As tall as a page would like, within the screen's free area.
    QSize size(760, 860);
    if (const QScreen* screen = this->screen()) {
        // 90% of the free screen area, e.g. a 768-pixel-high area gives 691, so the 860 height
        // shrinks to fit while 760 width stays if there is room.
        const QSize room = screen->availableGeometry().size() * 0.9;
        size = size.boundedTo(room);
    }
    resize(size);
    ChooseSaveFile = [this](const QString& filter) {
        return QFileDialog::getSaveFileName(this, "Save", QString(), filter);
    };
    ChooseLoadFile = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, "Load", QString(), filter);
    };
    ShowMessage = [this](const QString& text) { QMessageBox::warning(this, "Preview", text); };
    // With no pages yet, this leaves the status empty and disables the page actions, Print and
    // Save.
    Refresh();
}

// The fit and page-width scales depend on the viewport size, so they are recomputed on every
// resize.
void TPreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Refresh();
}

// Recomputed once the window has its final geometry on screen.
void TPreviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Refresh();
}

// Linear search on the exact caption text; Refresh tolerates the nullptr returned when no caption
// matches.
QAction* TPreviewWindow::Action(const QString& caption) const {
    for (QAction* a : actions_) {
        if (a->text() == caption) return a;
    }
    return nullptr;
}

// Letting pending paint events run (but no user input) makes the text appear before the long
// recording starts, without clicks being handled meanwhile.
void TPreviewWindow::SetWorking() {
    status_->setText("Working...");
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// New pages always restart at the first page; a disabled Outlines box makes ShowsOutlines false
// even if it is ticked.
void TPreviewWindow::SetPages(RecordedPages pages) {
    pages_ = std::move(pages);
    current_ = 0;
    outlines_->setEnabled(!pages_.outlines_mm.empty());
    Refresh();
}

bool TPreviewWindow::ShowsOutlines() const {
    return outlines_->isEnabled() && outlines_->isChecked();
}

// Zero-sized paper returns 1 so nothing divides by zero. With room 700×800 and paper 1400×2000,
// page width gives 0.5 and fit takes the smaller of 0.5 and 0.4. The 0.01 floor stops a viewport
// narrower than 16 pixels from giving a zero or negative scale.
double TPreviewWindow::Scale() const {
    const QSizeF paper = view_->PaperPixels();
    if (paper.isEmpty()) return 1;
    // At 100% a recorded pixel maps to the screen's logical dpi, so the page shows at its physical
    // size.
    const double screen = logicalDpiX() / RecordedPages::kRecordDpi;
    const QSize room = scroll_->viewport()->size() - QSize(16, 16);
    switch (zoom_) {
        case ZoomMode::kActual:
            return screen;
        case ZoomMode::kPageWidth:
            return std::max(0.01, room.width() / paper.width());
        case ZoomMode::kFit:
            return std::max(0.01,
                            std::min(room.width() / paper.width(), room.height() / paper.height()));
    }
    // Reached only if zoom_ holds a value outside the three modes.
    return screen;
}

QString TPreviewWindow::StatusText() const { return status_->text(); }

// With 5 pages, GoTo(7) shows index 4 ("Page 5 of 5") and GoTo(-1) shows index 0; with no pages
// the call does nothing.
void TPreviewWindow::GoTo(int page) {
    if (pages_.pages.empty()) return;
    current_ = std::clamp(page, 0, int(pages_.pages.size()) - 1);
    Refresh();
}

void TPreviewWindow::SetZoom(ZoomMode mode) {
    zoom_ = mode;
    Refresh();
}

void TPreviewWindow::Refresh() {
    if (!view_ || !print_) return;  // a resize while the window is being built
    const int n = int(pages_.pages.size());
    const QSizeF size = view_->PaperPixels() * Scale();
    // The view is never narrower than the viewport, so the horizontal centring in PageView uses
    // the whole visible width; the extra 16 leaves 8 pixels above the sheet and 8 below it.
    view_->resize(std::max(int(size.width()) + 16, scroll_->viewport()->width()),
                  int(size.height()) + 16);
    view_->update();
    // E.g. index 0 of 3 pages reads "Page 1 of 3" with First and Previous disabled and Next and
    // Last enabled.
    status_->setText(n ? QString("Page %1 of %2").arg(current_ + 1).arg(n) : QString());
    if (QAction* a = Action("First Page")) a->setEnabled(current_ > 0);
    if (QAction* a = Action("Previous page")) a->setEnabled(current_ > 0);
    if (QAction* a = Action("Next page")) a->setEnabled(current_ + 1 < n);
    if (QAction* a = Action("Last page")) a->setEnabled(current_ + 1 < n);
    if (QAction* a = Action("Print")) a->setEnabled(n > 0);
    print_->setEnabled(n > 0);
    if (QAction* a = Action("Save")) a->setEnabled(n > 0);
}

bool TPreviewWindow::Save(const QString& path) {
    // The extension test ignores case, so "a.PDF" also gives a PDF; any other name is written in
    // the page format.
    return path.endsWith(".pdf", Qt::CaseInsensitive) ? pages_.SavePdf(path) : pages_.Save(path);
}

bool TPreviewWindow::Load(const QString& path) {
    RecordedPages loaded;
    // Reading into a separate object means a failed load leaves the shown pages untouched.
    if (!loaded.Load(path)) return false;
    SetPages(std::move(loaded));
    return true;
}

void TPreviewWindow::PrintPages() {
    const Status s = RunPrinter::Instance().PrintPages(pages_);
    // A failed print is reported through ShowMessage and the window stays open.
    if (!s.ok()) ShowMessage(QString::fromStdString(s.message()));
}

Status PreviewReport(const TLabelReport& report, const DataSetRegistry& data, QWidget* parent,
                     const std::function<void()>& release) {
    TPreviewWindow window(parent);
    // Modality is set before show, so other windows are blocked while recording runs.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.SetWorking();
    RecordedPages pages;
    const Status s = RecordReport(report, data, &pages);
    // release runs whether or not recording succeeded, before the early return and before exec
    // waits; on failure the window is destroyed unshown and the status is returned.
    if (release) release();
    if (!s.ok()) return s;
    window.SetPages(std::move(pages));
    window.exec();
    return Status::Ok();
}

}  // namespace zenolt::labels
