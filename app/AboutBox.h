#pragma once
// The About box: created for each showing and destroyed when it closes.

#include <QDialog>

#include <functional>

namespace zenolt {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // open_address is called with the product web address when its label is clicked.
    TAboutBox(const QString& web_address, std::function<void(const QString&)> open_address,
              QWidget* parent = nullptr);

    // Shows a fresh box modally; it is deleted when it closes.
    static void ShowModal(const QString& web_address,
                          std::function<void(const QString&)> open_address, QWidget* parent);
};

}  // namespace zenolt
