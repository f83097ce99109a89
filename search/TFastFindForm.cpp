#include "search/TFastFindForm.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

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
    BitBtn1 = new QPushButton(tr("&OK"), Panel1);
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
        SizeColumns();
    });

    FitToFont();
    SizeColumns();
}

void TFastFindForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SizeColumns();  // the style and font are final now
}

void TFastFindForm::SizeColumns() {
    // Geometry first: the grid's width is known only once the window's layout has placed it.
    layout()->activate();
    QHeaderView* header = DBGrid1->horizontalHeader();
    std::vector<int> wanted(FoundFilesModel::kColumnCount);
    std::vector<int> least(FoundFilesModel::kColumnCount);
    for (int column = 0; column < FoundFilesModel::kColumnCount; ++column) {
        // The title always, the widest text of the rows read so far when there is one.
        least[size_t(column)] = header->sectionSizeHint(column);
        wanted[size_t(column)] =
            std::max(least[size_t(column)],
                     static_cast<QAbstractItemView*>(DBGrid1)->sizeHintForColumn(column));
        // A size or a date cut short would be a wrong value: these two are never cut.
        if (column == FoundFilesModel::kSize || column == FoundFilesModel::kDateTime) {
            least[size_t(column)] = wanted[size_t(column)];
        }
    }
    const std::vector<int> widths = FitColumnWidths(wanted, least, GridSpace());
    for (int column = 0; column < FoundFilesModel::kColumnCount; ++column) {
        DBGrid1->setColumnWidth(column, widths[size_t(column)]);
    }
}

int TFastFindForm::GridSpace() const {
    int space = DBGrid1->width() - 2 * DBGrid1->frameWidth() - DBGrid1->verticalHeader()->width();
    // Rows that do not fit (or are still to be read) bring the vertical scroll bar.
    const int rows_height = DBGrid1->horizontalHeader()->sizeHint().height() +
                            model_->rowCount() * DBGrid1->verticalHeader()->defaultSectionSize();
    if (model_->canFetchMore(QModelIndex()) ||
        rows_height > DBGrid1->height() - 2 * DBGrid1->frameWidth()) {
        space -= DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1);
    }
    return std::max(space, 0);
}

std::vector<int> TFastFindForm::FitColumnWidths(const std::vector<int>& wanted,
                                                const std::vector<int>& least, int space) {
    const auto total = [&](int cap) {
        int sum = 0;
        for (size_t i = 0; i < wanted.size(); ++i) {
            sum += std::max(least[i], std::min(wanted[i], cap));
        }
        return sum;
    };
    const int widest = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());
    std::vector<int> widths(wanted.size());
    if (total(widest) <= space) {
        // Everything fits: the last column takes what is left, so the grid has no empty strip.
        widths = wanted;
        if (!widths.empty()) widths.back() += space - total(widest);
        return widths;
    }
    // Too wide: the widest columns give way to a common cap, the largest that still fits, so
    // short columns stay whole; none narrower than its least width.
    int low = 0;
    int high = widest;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (total(mid) <= space) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        widths[i] = std::max(least[i], std::min(wanted[i], low));
    }
    return widths;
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
    // Wide enough for every title, a 13-digit size and a date side by side: the columns then
    // fit in view and only long names are cut.
    const QFontMetrics grid_metrics = DBGrid1->fontMetrics();
    const int cell_margin =
        2 * (DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
    int columns = 0;
    for (int column = 0; column < FoundFilesModel::kColumnCount; ++column) {
        int width = DBGrid1->horizontalHeader()->sectionSizeHint(column);
        if (column == FoundFilesModel::kSize) {
            width = std::max(width, grid_metrics.horizontalAdvance(QString(13, '0')) + cell_margin);
        } else if (column == FoundFilesModel::kDateTime) {
            width = std::max(
                width, grid_metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + cell_margin);
        }
        columns += width;
    }
    const int grid_width =
        columns + DBGrid1->verticalHeader()->width() + 2 * DBGrid1->frameWidth() +
        DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1);
    const QSize fitted(
        std::max({int(kClientWidth * across), panel_width + 200, panel_width + grid_width}),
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
