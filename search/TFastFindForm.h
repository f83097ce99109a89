#pragma once
// TFastFindForm: the quick search's results window. A fixed-size modal dialog of 460 x 312
// client pixels at the original 8-point font, grown here to fit the platform's font; its caption
// is the search text. DBGrid1 shows the found Files records (FoundFilesModel) in seven columns
// titled with the field names; Panel1 on the right holds BitBtn1 "OK", which closes the window.
//
// In the grid a cell is edited in place (the edit is stored in the record at once), and
// Ctrl+Delete or Delete removes the current record after "Delete record?". The window is made
// once and reused for every search.

#include <QDialog>

#include <string>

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
    // Pixel widths of the first four columns; the others take their field's display width.
    static constexpr int kFixedColumnWidths[4] = {100, 74, 71, 81};

    TFastFindForm(Catalogue& module, MessageService& messages, QWidget* parent = nullptr);

    FoundFilesModel* Model() const { return model_; }
    // Shows the window modally and returns when the user has closed it.
    virtual int ShowModal();

    // Deletes the grid's current record after the confirmation (Ctrl+Delete).
    void DeleteCurrentRecord();

    QTableView* DBGrid1;
    QWidget* Panel1;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeColumns();
    void FitToFont();

    FoundFilesModel* model_;
};

}  // namespace zenolt
