#pragma once
// The controls of the main window, built in code under the names the rest of the program (and the
// tests, through QObject::findChild) know them by.

#include <QIcon>
#include <QImage>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zenolt {

class RadioGroup;

struct MainFormWidgets {
    // Left panel.
    QWidget* Panel1 = nullptr;  // the left panel: icon, title, comment, buttons
    QLabel* SelIcon = nullptr;  // the chosen label icon
    QLineEdit* DiskTitle = nullptr;
    QLineEdit* DiskComments = nullptr;
    QPushButton* OKBtn = nullptr;      // "Print", the default button
    QPushButton* BitBtn1 = nullptr;    // "Preview"
    QPushButton* CancelBtn = nullptr;  // "Hide", Esc
    QPushButton* HelpBtn = nullptr;

    // Pages.
    QTabWidget* PageControl1 = nullptr;  // the pages Label, Icons, Options, Memo
    QWidget* LabelSheet = nullptr;       // page "Label"
    QComboBox* LabelComboBox = nullptr;
    RadioGroup* RG = nullptr;  // "Position": the label's place on the sheet, one button a label
    QLabel* StaticText1 = nullptr;        // caption "Order Labels from"
    QLabel* StaticText3 = nullptr;        // the product web address, a link
    QWidget* IconSheet = nullptr;         // page "Icons"
    QListWidget* ListView2 = nullptr;     // the icons to choose the label icon from
    QToolButton* SpeedButton2 = nullptr;  // "Extract Icons": add the icons of a chosen file
    QLabel* StaticText2 = nullptr;        // caption "Extract Icons" of SpeedButton2
    QWidget* OptionSheet = nullptr;       // page "Options"
    QCheckBox* Autohide = nullptr;
    QCheckBox* CatalogArch = nullptr;
    // Compressed tar files larger than this many MiB are not listed ([Defaults]
    // "CompressedArchiveLimit").
    QSpinBox* ArchiveLimit = nullptr;
    QCheckBox* AnnounceDisks = nullptr;  // a notification when a disk is inserted
    RadioGroup* FilestoCat = nullptr;    // "Files to Catalog" (FilesToCatalog)
    QWidget* GroupBox1 = nullptr;        // group "Quenmar Interface": title file and storage box
    QCheckBox* WriteLabel = nullptr;
    // The printer calibration in millimetres, right and down ([Defaults] "LabelOffset").
    QDoubleSpinBox* OffsetX = nullptr;
    QDoubleSpinBox* OffsetY = nullptr;
    QLabel* Label4 = nullptr;  // caption "Storage Box" of DefaultBox
    QComboBox* DefaultBox = nullptr;
    QPushButton* AddBoxBtn = nullptr;     // "Add...": a new storage box
    QPushButton* RemoveBoxBtn = nullptr;  // "Remove": the chosen storage box
    QWidget* TabSheet1 = nullptr;         // page "Memo"
    QPlainTextEdit* Memo1 = nullptr;      // the disk's memo text

    // Status bar panels.
    QLabel* StatusPanel0 = nullptr;  // "Disks: N"
    QLabel* StatusPanel1 = nullptr;  // "Files: N"

    // Main menu.
    QAction* Printer1 = nullptr;  // "Printer": choose and set up the printer
    QAction* About1 = nullptr;

    // The built-in pictures: Deficon is copied into SelIcon at every drive selection.
    QImage Deficon;
};

// Builds every control into window and returns them.
MainFormWidgets BuildMainFormWidgets(QMainWindow* window, const QString& web_address);

}  // namespace zenolt
