/*
 * Wraps a QButtonGroup whose button ids are the caption indices, so the group's checkedId and
 * idClicked give item indices directly, while SetItems rebuilds the buttons in a grid filled
 * column by column.
 */
#include "app/RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

namespace zenolt {

RadioGroup::RadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), layout_(new QGridLayout(this)) {
    connect(&buttons_, &QButtonGroup::idClicked, this, &RadioGroup::ItemClicked);
}

void RadioGroup::SetItems(const QStringList& captions, int columns) {
    // Old buttons leave the group before they are deleted, so checkedId and button(index) never
    // see them.
    for (QAbstractButton* button : buttons_.buttons()) {
        buttons_.removeButton(button);
        delete button;
    }
    columns_ = std::max(1, columns);
    const int count = int(captions.size());
    // Rows per column round up: 5 captions in 2 columns give 3 rows, so button 4 lands in row 1,
    // column 1; with no captions rows stays 1, which keeps the division below defined.
    const int rows = std::max(1, (count + columns_ - 1) / columns_);
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(captions[i], this);
        buttons_.addButton(button, i);
        layout_->addWidget(button, i % rows, i / rows);
    }
}

int RadioGroup::Count() const { return int(buttons_.buttons().size()); }

int RadioGroup::ItemIndex() const { return buttons_.checkedId(); }

void RadioGroup::SetItemIndex(int index) {
    // button() is null for any id never added, including -1, and such an index falls through to
    // unchecking all.
    if (QAbstractButton* button = buttons_.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last checked button; lift exclusivity while clearing.
    buttons_.setExclusive(false);
    for (QAbstractButton* button : buttons_.buttons()) button->setChecked(false);
    buttons_.setExclusive(true);
}

}  // namespace zenolt
