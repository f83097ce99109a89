#pragma once
// DetailsPane: what the catalogue knows about one disk: title, box, kind, free space, dates,
// comment, memo and its label icon (DISKGRAPHI).

#include <QWidget>

#include <optional>

#include "store/Catalogue.h"

class QLabel;
class QPlainTextEdit;

namespace zenolt::browse {

class DetailsPane : public QWidget {
    Q_OBJECT

public:
    explicit DetailsPane(QWidget* parent = nullptr);

    // Shows the disk (read with its memos), or clears the pane; entries: its count when known.
    void Show(const std::optional<DiskRow>& disk, std::optional<uint32_t> entries = {});

    QLabel* title() const { return title_; }
    QLabel* box() const { return box_; }
    QLabel* kind() const { return kind_; }
    QLabel* free_space() const { return free_; }
    QLabel* dates() const { return dates_; }
    QLabel* comment() const { return comment_; }
    QLabel* icon() const { return icon_; }
    QPlainTextEdit* memo() const { return memo_; }

private:
    QLabel* title_;
    QLabel* box_;
    QLabel* kind_;
    QLabel* free_;
    QLabel* dates_;
    QLabel* comment_;
    QLabel* icon_;
    QPlainTextEdit* memo_;
};

// "floppy", "zip", "cdrom", as --kind names them; the number for another.
QString KindName(int disktype);

}  // namespace zenolt::browse
