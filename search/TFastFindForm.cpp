#include "search/TFastFindForm.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "search/FoundFilesModel.h"

namespace zenolt {

TFastFindForm::TFastFindForm(Catalogue& module, MessageService& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("FastFindForm");
    setModal(true);
    model_ = new FoundFilesModel(module, messages, this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->verticalHeader()->setFixedWidth(12);  // the row indicator

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    BitBtn1 = new QPushButton("OK", Panel1);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    auto* panel_layout = new QVBoxLayout(Panel1);
    panel_layout->addWidget(BitBtn1);
    panel_layout->addStretch();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Panel1);

    // Delete keys reach the grid only while no cell editor is open (the editor takes them).
    DBGrid1->installEventFilter(this);
    // A new result starts at its first row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->rowCount() > 0) {
            DBGrid1->setCurrentIndex(model_->index(0, 0));
        }
    });

    SizeColumns();
    FitToFont();
}

void TFastFindForm::SizeColumns() {
    const QFontMetrics metrics = DBGrid1->fontMetrics();
    for (int column = 0; column < FoundFilesModel::kColumnCount; ++column) {
        int width = 0;
        if (column < 4) {
            width = kFixedColumnWidths[column];
        } else {
            // The field's display width in characters of the grid's font, at least its title.
            width =
                std::max(FoundFilesModel::FieldWidth(column) * metrics.horizontalAdvance('0') + 4,
                         metrics.horizontalAdvance(FoundFilesModel::FieldName(column)) + 8);
        }
        DBGrid1->setColumnWidth(column, width);
    }
}

void TFastFindForm::FitToFont() {
    const int panel_width = std::max(kPanelWidth, BitBtn1->sizeHint().width() +
                                                      Panel1->layout()->contentsMargins().left() +
                                                      Panel1->layout()->contentsMargins().right());
    Panel1->setFixedWidth(panel_width);
    // The original's client size at its 8-point font; a larger platform font grows the window
    // by the same measure (average character width and line height against 5 x 13 pixels).
    const QFontMetrics metrics = fontMetrics();
    const double across = std::max(1.0, metrics.averageCharWidth() / 5.0);
    const double down = std::max(1.0, metrics.height() / 13.0);
    const QSize fitted(std::max(int(kClientWidth * across), panel_width + 200),
                       std::max(int(kClientHeight * down), minimumSizeHint().height()));
    setFixedSize(fitted);
}

bool TFastFindForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
            DeleteCurrentRecord();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TFastFindForm::ShowModal() { return exec(); }

void TFastFindForm::DeleteCurrentRecord() {
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const int column = current.column();
    if (model_->DeleteRow(current.row()) && model_->rowCount() > 0) {
        const int row = std::min(current.row(), model_->rowCount() - 1);
        DBGrid1->setCurrentIndex(model_->index(row, column));
    }
}

}  // namespace zenolt
