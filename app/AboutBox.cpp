/*
 * Builds the program's About dialog: a sunken panel of named labels (program icon, name, version,
 * description, publisher line and the web address), above a default OK button that accepts the
 * dialog. The address label becomes a keyboard-usable link, and activating it hands the address to
 * the caller's open_address callback. ShowModal makes a fresh box for each showing, centres it on
 * the screen and runs it with exec. WA_DeleteOnClose deletes the box once it closes.
 */
#include "app/AboutBox.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include "app/KeyboardLink.h"
#include "app/WindowPlacement.h"

#include "app/WindowPlacement.h"

namespace zenolt {
namespace {

// Minimum size. The fixed size is the larger of this and the layout's hint in each direction, so a
// hint of 240 x 190 gives 252 x 190.
constexpr int kClientWidth = 252;
constexpr int kClientHeight = 176;

// Returns a parentless label that is owned by the panel once its layout takes it. Bold copies the
// label's current font and changes only the weight.
QLabel* NamedLabel(const QString& text, const char* name, bool bold = false) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

TAboutBox::TAboutBox(const QString& web_address, std::function<void(const QString&)> open_address,
                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* panel_layout = new QVBoxLayout(panel);
    auto* icon = NamedLabel(QString(), "ProgramIcon");
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setFixedSize(32, 32);
    panel_layout->addWidget(icon);
    panel_layout->addWidget(NamedLabel(QStringLiteral("Zenolt"), "ProductName", true));
    panel_layout->addWidget(NamedLabel(tr("Version 1.0a"), "Version", true));
    panel_layout->addWidget(
        NamedLabel(tr("Catalogues your disks and prints their labels."), "Copyright"));
    panel_layout->addWidget(NamedLabel(QStringLiteral("Brennick Software"), "Comments"));
    auto* address = NamedLabel(QString(), "Label1");
    // The address is HTML-escaped before %1 fills both the href and the visible text, so
    // characters such as & or < show as text rather than markup.
    address->setText(QStringLiteral("<a href=\"%1\" style=\"color: maroon\">%1</a>")
                         .arg(web_address.toHtmlEscaped()));
    address->setCursor(Qt::PointingHandCursor);
    // The lambda captures the callback and the address by value, so it stays usable after the
    // constructor returns.
    MakeKeyboardLink(address, [open_address, web_address] { open_address(web_address); });
    panel_layout->addWidget(address);

    auto* ok = new QPushButton(tr("&OK"));
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    ok->setFocus();
    // Lays the widgets out first so that sizeHint below reflects them. The fixed size then keeps
    // the user from resizing.
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

void TAboutBox::ShowModal(const QString& web_address,
                          std::function<void(const QString&)> open_address, QWidget* parent) {
    auto* box = new TAboutBox(web_address, std::move(open_address), parent);
    CentreOnScreen(box);  // on the screen, not over the main window as a dialog would be
    box->exec();
}

}  // namespace zenolt
