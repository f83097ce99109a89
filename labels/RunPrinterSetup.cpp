// The run's printer setup dialog, apart from RunPrinter.cpp: it is the one part of the run's
// printer that needs Widgets, so it lives in the preview library.

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>

#include "labels/RunPrinter.h"

namespace zenolt::labels {

bool RunPrinter::Setup(QWidget* parent) {
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle("Printer Setup");
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // This dialog only chooses the printer; its button must not promise a print.
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
    }
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace zenolt::labels
