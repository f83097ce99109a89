#pragma once
// TFastFindForm: the quick search's results window. A fixed-size modal dialog of 460 x 312
// client pixels at the original 8-point font, grown here to fit the platform's font; its caption
// is the search text. DBGrid1 shows the found Files records (FoundFilesModel) in seven columns
// titled with the field names, each as wide as its texts within the window (SIZE right-aligned,
// never off-view); Panel1 on the right holds BitBtn1 "OK", which closes the window.
//
// In the grid a cell is edited in place (the edit is stored in the record at once), and
// Ctrl+Delete or Delete removes the current record after "Delete record?". The window is made
// once and reused for every search.

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTableView;
class QWidget;

namespace zenolt {

class FoundFilesModel;
class MessageService;
class Catalogue;

class TFastFindForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 312;
    static constexpr int kPanelWidth = 104;

    TFastFindForm(Catalogue& module, MessageService& messages, QWidget* parent = nullptr);

    FoundFilesModel* Model() const { return model_; }
    // Shows the window modally and returns when the user has closed it.
    virtual int ShowModal();

    // Deletes the grid's current record after the confirmation (Ctrl+Delete).
    void DeleteCurrentRecord();

    QTableView* DBGrid1;
    QWidget* Panel1;
    QPushButton* BitBtn1;

    // Column widths for the wanted widths (title or widest text) in space pixels: all of them
    // when they fit (the last one taking the rest), else the widest cut to one common cap, none
    // below its least width (a column whose least is its wanted width is never cut).
    static std::vector<int> FitColumnWidths(const std::vector<int>& wanted,
                                            const std::vector<int>& least, int space);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Each column as wide as its title and the texts of the rows read, within the grid's width.
    void SizeColumns();
    int GridSpace() const;  // the pixels the columns share
    void FitToFont();

    FoundFilesModel* model_;
};

}  // namespace zenolt
