/*
 * Builds the main window's controls in code and returns non-owning pointers to them in a
 * MainFormWidgets struct, giving each control the object name it is looked up by.
 * BuildMainFormWidgets draws the default icon first, then builds the left panel, the four tab
 * pages (Label, Icons, Options, Memo), the status bar panels and the menu actions, and finally
 * fixes the window size. The builder functions share the struct by reference and fill in its
 * fields as they create controls. Ownership passes to Qt through layouts and the central widget,
 * so the struct's pointers stay valid only as long as the window exists.
 */
#include "app/MainFormWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "app/RadioGroup.h"

namespace zenolt {
namespace {

// The window's sizes on the original 8-point font; at the platform's font each part grows to fit.
constexpr int kClientWidth = 406;
constexpr int kClientHeight = 266;
// These are minimum widths that the layouts may exceed; 152 + 254 = 406, which is kClientWidth.
constexpr int kPanelWidth = 152;
constexpr int kPagesWidth = 254;
// 80 + 90 = 170 pixels is the least the two status panels take; panel 1 also gets all the
// remaining width.
constexpr int kStatusPanel0Width = 80;
constexpr int kStatusPanel1Width = 90;

// Returns the same pointer, so that creating, naming and assigning a control fit in one
// expression; the object name is what findChild looks for.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The default label icon: a two-colour floppy disk, drawn here so the program needs no file.
QImage DrawDefaultIcon() {
    // The image is filled transparent so that only the drawn rectangles show; with a one-pixel
    // pen, drawRect(3, 3, 25, 25) covers pixels 3 to 28.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawRect(3, 3, 25, 25);
    painter.setBrush(Qt::white);
    painter.drawRect(9, 4, 13, 9);    // shutter
    painter.drawRect(7, 18, 17, 10);  // label area
    painter.setBrush(Qt::black);
    painter.drawRect(17, 5, 3, 6);  // shutter window
    painter.end();
    return image;
}

QWidget* BuildLabelPage(MainFormWidgets& w, const QString& web_address) {
    auto* page = Named(new QWidget, "LabelSheet");
    auto* layout = new QVBoxLayout(page);
    w.LabelComboBox = Named(new QComboBox, "LabelComboBox");
    w.LabelComboBox->setEditable(false);
    layout->addWidget(w.LabelComboBox);
    // Four buttons with empty captions, one for each label position on the sheet.
    w.RG = Named(new RadioGroup(QObject::tr("Position")), "RG");
    w.RG->SetItems({QString(), QString(), QString(), QString()});
    layout->addWidget(w.RG, 1);
    w.StaticText1 = Named(new QLabel(QObject::tr("Order Labels from")), "StaticText1");
    layout->addWidget(w.StaticText1);
    w.StaticText3 = Named(new QLabel, "StaticText3");
    // The address is used both as the href and as the text; toHtmlEscaped keeps an & or < in it
    // from breaking the markup.
    w.StaticText3->setText(QStringLiteral("<a href=\"%1\" style=\"color: purple\">%1</a>")
                               .arg(web_address.toHtmlEscaped()));
    w.StaticText3->setTextFormat(Qt::RichText);
    // Reached with Tab and opened by keys as well: TMainForm makes it a keyboard link.
    w.StaticText3->setCursor(Qt::PointingHandCursor);
    layout->addWidget(w.StaticText3);
    return page;
}

// An icon of the list drawn on its whole cell, highlighted when selected like an icon on the
// desktop: the style's own drawing marks only the caption, and the icons have none.
class IconCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every cell asks for 38 by 38 pixels whatever the item, which suits setUniformItemSizes and
    // fits inside the list's 40-pixel grid.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(kIconCell, kIconCell);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // An inactive window draws the inactive palette's highlight, so a selection in a
        // background window looks dimmed.
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const QSize side = option.decorationSize;
        // Centres the decoration size in the cell: a 32-pixel icon in a 38-pixel cell leaves 6
        // pixels of highlight shared between the sides.
        const QRect place(option.rect.center() - QPoint(side.width() / 2, side.height() / 2), side);
        // The icon is always painted in Normal mode, so a selected icon is not tinted; the
        // selection shows only through the fill behind it.
        icon.paint(painter, place, Qt::AlignCenter, QIcon::Normal);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Only the base QStyleOption part (rect, state, palette, direction) is copied; the
            // view-item fields have no counterpart in a focus-rect option.
            focus.QStyleOption::operator=(option);
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            const QWidget* widget = option.widget;
            // option.widget can be null when the delegate paints outside a view; the application
            // style is then used.
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

private:
    static constexpr int kIconCell = 38;  // the 32-pixel icon and a highlight around it
};

QWidget* BuildIconPage(MainFormWidgets& w) {
    auto* page = Named(new QWidget, "IconSheet");
    auto* layout = new QVBoxLayout(page);
    w.ListView2 = Named(new QListWidget, "ListView2");
    w.ListView2->setViewMode(QListView::IconMode);
    w.ListView2->setIconSize(QSize(32, 32));
    // The grid cell is 2 pixels larger than the delegate's 38-pixel cell; Adjust re-lays the icons
    // out on resize, and Snap puts dragged icons back onto the grid.
    w.ListView2->setGridSize(QSize(40, 40));
    w.ListView2->setResizeMode(QListView::Adjust);
    w.ListView2->setMovement(QListView::Snap);
    w.ListView2->setUniformItemSizes(true);
    // The delegate is parented to the list, because setItemDelegate does not take ownership of it.
    w.ListView2->setItemDelegate(new IconCellDelegate(w.ListView2));
    layout->addWidget(w.ListView2, 1);
    auto* row = new QHBoxLayout;
    w.SpeedButton2 = Named(new QToolButton, "SpeedButton2");
    // The style's own picture where no icon theme is installed: never a blank square.
    w.SpeedButton2->setIcon(
        QIcon::fromTheme(QStringLiteral("document-open"),
                         w.SpeedButton2->style()->standardIcon(QStyle::SP_DialogOpenButton)));
    w.SpeedButton2->setToolTip(
        QObject::tr("Extract the icons of the drive's programs, libraries and icon files"));
    w.StaticText2 = Named(new QLabel(QObject::tr("E&xtract Icons")), "StaticText2");
    // Alt+X moves the focus to the tool button, since the label itself takes no focus.
    w.StaticText2->setBuddy(w.SpeedButton2);
    row->addWidget(w.SpeedButton2);
    row->addWidget(w.StaticText2, 1);
    layout->addLayout(row);
    return page;
}

QWidget* BuildOptionPage(MainFormWidgets& w) {
    auto* page = Named(new QWidget, "OptionSheet");
    auto* layout = new QVBoxLayout(page);
    w.Autohide = Named(new QCheckBox(QObject::tr("Auto Hide")), "Autohide");
    w.CatalogArch = Named(new QCheckBox(QObject::tr("Include Archived Files")), "CatalogArch");
    layout->addWidget(w.Autohide);
    // Beside the archives it bounds: a compressed tar is decompressed whole to list it.
    auto* archives = new QHBoxLayout;
    archives->addWidget(w.CatalogArch);
    archives->addStretch(1);
    w.ArchiveLimit = Named(new QSpinBox, "ArchiveLimit");
    w.ArchiveLimit->setRange(0, std::numeric_limits<int>::max());  // any stored value
    w.ArchiveLimit->setSuffix(QObject::tr(" MiB"));
    w.ArchiveLimit->setToolTip(
        QObject::tr("Compressed tar files larger than this are not listed; 0 lists none"));
    auto* limit_label = new QLabel(QObject::tr("Compressed tar &up to"));
    limit_label->setBuddy(w.ArchiveLimit);
    archives->addWidget(limit_label);
    archives->addWidget(w.ArchiveLimit);
    layout->addLayout(archives);
    w.AnnounceDisks = Named(new QCheckBox(QObject::tr("Announce Inserted Disks")), "AnnounceDisks");
    w.AnnounceDisks->setToolTip(
        QObject::tr("A notification offers to catalogue each disk mounted while Zenolt runs"));
    layout->addWidget(w.AnnounceDisks);
    w.FilestoCat = Named(new RadioGroup(QObject::tr("Files to Catalog")), "FilestoCat");
    w.FilestoCat->SetItems({QObject::tr("Automatic"), QObject::tr("Files and Subdirectories"),
                            QObject::tr("Subdirectories Only")});
    // The group starts on "Automatic".
    w.FilestoCat->SetItemIndex(0);
    layout->addWidget(w.FilestoCat);
    // The local pointer keeps the QGroupBox type for its layout, while the struct holds it only as
    // a QWidget.
    auto* group = Named(new QGroupBox(QObject::tr("Quenmar Interface")), "GroupBox1");
    w.GroupBox1 = group;
    auto* group_layout = new QVBoxLayout(group);
    w.WriteLabel = Named(new QCheckBox(QObject::tr("Write Title to Disk")), "WriteLabel");
    w.Label4 = Named(new QLabel(QObject::tr("Storage Box")), "Label4");
    w.DefaultBox = Named(new QComboBox, "DefaultBox");
    w.Label4->setBuddy(w.DefaultBox);
    group_layout->addWidget(w.WriteLabel);
    group_layout->addWidget(w.Label4);
    // A new install has no boxes: they are made here as well as on the command line.
    w.AddBoxBtn = Named(new QPushButton(QObject::tr("A&dd...")), "AddBoxBtn");
    w.RemoveBoxBtn = Named(new QPushButton(QObject::tr("Re&move")), "RemoveBoxBtn");
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(w.DefaultBox, 1);
    boxes->addWidget(w.AddBoxBtn);
    boxes->addWidget(w.RemoveBoxBtn);
    group_layout->addLayout(boxes);
    layout->addWidget(group);
    // For printers that feed sheets slightly off: every label moves by this much.
    auto* offset = Named(new QGroupBox(QObject::tr("Printer Offset (mm)")), "OffsetBox");
    auto* offset_layout = new QHBoxLayout(offset);
    // Each field gets its caption to its left, so the row reads "Right [x] Down [y]"; the new
    // field is returned so that the caller can store it.
    const auto add_field = [offset_layout](const QString& caption, const char* name) {
        auto* field = Named(new QDoubleSpinBox, name);
        // The fields allow ±50 mm with one decimal, and the arrows step by 0.5, e.g. from 1.5 to
        // 2.0.
        field->setRange(-50, 50);
        field->setDecimals(1);
        field->setSingleStep(0.5);
        field->setToolTip(QObject::tr("Moves every printed label; negative moves it back"));
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        offset_layout->addWidget(label);
        offset_layout->addWidget(field);
        return field;
    };
    w.OffsetX = add_field(QObject::tr("Right"), "OffsetX");
    w.OffsetY = add_field(QObject::tr("Down"), "OffsetY");
    // The stretch keeps both fields packed to the left of the group.
    offset_layout->addStretch(1);
    layout->addWidget(offset);
    layout->addStretch(1);
    return page;
}

QWidget* BuildLeftPanel(MainFormWidgets& w) {
    auto* panel = Named(new QWidget, "Panel1");
    panel->setMinimumWidth(kPanelWidth);
    auto* layout = new QVBoxLayout(panel);
    w.SelIcon = Named(new QLabel, "SelIcon");
    w.SelIcon->setFixedSize(32, 32);
    w.SelIcon->setToolTip(QObject::tr("Click on Icons Tab to Change"));
    w.SelIcon->setPixmap(QPixmap::fromImage(w.Deficon));
    layout->addWidget(w.SelIcon, 0, Qt::AlignHCenter);
    w.DiskTitle = Named(new QLineEdit(QObject::tr("Disk Title")), "DiskTitle");
    w.DiskTitle->setToolTip(QObject::tr("Enter Disk Title"));
    w.DiskComments = Named(new QLineEdit(QStringLiteral("DiskComments")), "DiskComments");
    w.DiskComments->setToolTip(QObject::tr("Enter Disk Comments"));
    layout->addWidget(w.DiskTitle);
    layout->addWidget(w.DiskComments);
    w.OKBtn = Named(new QPushButton(QObject::tr("&Print")), "OKBtn");
    QFont bold = w.OKBtn->font();
    bold.setBold(true);
    w.OKBtn->setFont(bold);
    w.OKBtn->setDefault(true);
    w.OKBtn->setAutoDefault(true);
    w.BitBtn1 = Named(new QPushButton(QObject::tr("Pre&view")), "BitBtn1");
    w.CancelBtn = Named(new QPushButton(QObject::tr("&Hide")), "CancelBtn");
    // A button has one shortcut: Esc; its letter gets a shortcut of its own.
    w.CancelBtn->setShortcut(QKeySequence(Qt::Key_Escape));
    // QKeySequence::mnemonic takes Alt+H from "&Hide"; the shortcut lives on the panel, and the
    // lambda clicks only a visible, enabled button, as a real mnemonic would. Using CancelBtn as
    // the context object ends the connection when the button is destroyed.
    QObject::connect(new QShortcut(QKeySequence::mnemonic(w.CancelBtn->text()), panel),
                     &QShortcut::activated, w.CancelBtn, [button = w.CancelBtn] {
                         if (button->isVisible() && button->isEnabled()) button->animateClick();
                     });
    w.HelpBtn = Named(new QPushButton(QObject::tr("He&lp")), "HelpBtn");
    // The buttons form a 2 by 2 grid: Print and Preview on top, Hide and Help below.
    auto* buttons = new QGridLayout;
    buttons->addWidget(w.OKBtn, 0, 0);
    buttons->addWidget(w.BitBtn1, 0, 1);
    buttons->addWidget(w.CancelBtn, 1, 0);
    buttons->addWidget(w.HelpBtn, 1, 1);
    // The stretch above the buttons pushes them to the bottom of the panel.
    layout->addStretch(1);
    layout->addLayout(buttons);
    return panel;
}

}  // namespace

MainFormWidgets BuildMainFormWidgets(QMainWindow* window, const QString& web_address) {
    MainFormWidgets w;
    // The icon must be drawn before BuildLeftPanel runs, because that function copies Deficon into
    // SelIcon.
    w.Deficon = DrawDefaultIcon();

    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(BuildLeftPanel(w));
    w.PageControl1 = Named(new QTabWidget, "PageControl1");
    w.PageControl1->setMinimumWidth(kPagesWidth);
    w.LabelSheet = BuildLabelPage(w, web_address);
    w.IconSheet = BuildIconPage(w);
    w.OptionSheet = BuildOptionPage(w);
    w.TabSheet1 = Named(new QWidget, "TabSheet1");
    auto* memo_layout = new QVBoxLayout(w.TabSheet1);
    w.Memo1 = Named(new QPlainTextEdit, "Memo1");
    w.Memo1->setTabChangesFocus(true);  // Tab leaves the memo instead of trapping the focus
    memo_layout->addWidget(w.Memo1);
    w.PageControl1->addTab(w.LabelSheet, QObject::tr("Label"));
    w.PageControl1->addTab(w.IconSheet, QObject::tr("Icons"));
    w.PageControl1->addTab(w.OptionSheet, QObject::tr("Options"));
    w.PageControl1->addTab(w.TabSheet1, QObject::tr("Memo"));
    w.PageControl1->setCurrentWidget(w.LabelSheet);
    layout->addWidget(w.PageControl1, 1);
    // The window takes ownership of the central widget, and through it of both the panel and the
    // pages.
    window->setCentralWidget(central);

    w.StatusPanel0 = Named(new QLabel(QObject::tr("Disks:")), "StatusPanel0");
    w.StatusPanel1 = Named(new QLabel(QObject::tr("Files:")), "StatusPanel1");
    w.StatusPanel0->setMinimumWidth(kStatusPanel0Width);
    w.StatusPanel1->setMinimumWidth(kStatusPanel1Width);
    // statusBar() creates the bar on its first call; the name is given so that the bar can be
    // found by it.
    window->statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    window->statusBar()->addWidget(w.StatusPanel0);
    window->statusBar()->addWidget(w.StatusPanel1, 1);
    // The window has a fixed size, so a size grip would have nothing to do.
    window->statusBar()->setSizeGripEnabled(false);

    QMenuBar* menu = window->menuBar();
    menu->setObjectName(QStringLiteral("MainMenu1"));
    // The actions sit directly on the menu bar with no submenu, so a click triggers them.
    w.Printer1 = Named(menu->addAction(QObject::tr("P&rinter")), "Printer1");
    w.About1 = Named(menu->addAction(QObject::tr("&About")), "About1");

    window->setWindowTitle(QStringLiteral("Zenolt"));
    // Fixed size: the original client size, grown to whatever the platform's font needs.
    window->adjustSize();
    // adjustSize has already laid everything out; expandedTo then keeps the larger of each
    // dimension, e.g. a hint of 380×300 becomes 406×300.
    const QSize size = window->sizeHint().expandedTo(QSize(kClientWidth, kClientHeight));
    window->setFixedSize(size);
    return w;
}

}  // namespace zenolt
