#pragma once
// The preview window: shows the recorded pages of a run and offers "Zoom to fit" (the initial
// mode), "Zoom to 100%", "Zoom to page width", "First Page", "Previous page", "Next page",
// "Last page", "Printer setup", "Print" (also a button beside "&Close", and Ctrl+P), "Save" and
// "Load". The status line reads "Working..." while pages are made. It opens within the screen.

#include <QDialog>
#include <functional>

#include "labels/ReportOutput.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zenolt::labels {

class TPreviewWindow : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { kFit, kActual, kPageWidth };

    explicit TPreviewWindow(QWidget* parent = nullptr);

    void SetWorking();  // "Working..." until pages arrive
    void SetPages(RecordedPages pages);
    const RecordedPages& pages() const { return pages_; }

    int CurrentPage() const { return current_; }  // from 0
    ZoomMode Zoom() const { return zoom_; }
    double Scale() const;  // screen pixels per recorded pixel
    QString StatusText() const;
    QAction* Action(const QString& caption) const;  // by its caption, nullptr when none
    bool ShowsOutlines() const;                     // the Outlines box is ticked

    // File choosers, replaceable in tests: return an empty string to cancel.
    std::function<QString(const QString& filter)> ChooseSaveFile;
    std::function<QString(const QString& filter)> ChooseLoadFile;
    // Where the window's messages go (a message box unless replaced).
    std::function<void(const QString&)> ShowMessage;

    void GoTo(int page);
    void SetZoom(ZoomMode mode);
    bool Save(const QString& path);
    bool Load(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    void PrintPages();

    RecordedPages pages_;
    int current_ = 0;
    ZoomMode zoom_ = ZoomMode::kFit;
    QLabel* status_ = nullptr;
    QPushButton* print_ = nullptr;
    QCheckBox* outlines_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    class PageView* view_ = nullptr;
    std::vector<QAction*> actions_;
};

// Records the report's pages with the window showing "Working...", calls release (the catalogue
// is let go before the window waits for the user), then shows the pages until the window closes.
Status PreviewReport(const TLabelReport& report, const DataSetRegistry& data, QWidget* parent,
                     const std::function<void()>& release);

}  // namespace zenolt::labels
