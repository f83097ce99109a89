#pragma once
// A titled group of radio buttons with an item index, laid out column by column: with N buttons in
// C columns each column holds N / C buttons (rounded up), so button i stands in column i / R and
// row i % R. Index -1 means no button is checked.

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QGridLayout;

namespace zenolt {

class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit RadioGroup(const QString& title, QWidget* parent = nullptr);

    // Replaces every button by one per caption, arranged in the given number of columns.
    void SetItems(const QStringList& captions, int columns = 1);
    int Count() const;
    int Columns() const { return columns_; }

    // The checked button, or -1. Setting an index outside 0..Count()-1 leaves none checked.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemClicked(int index);

private:
    QButtonGroup buttons_;
    QGridLayout* layout_;
    int columns_ = 1;
};

}  // namespace zenolt
