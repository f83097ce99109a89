#pragma once
// The controls of the main window, built in code under the names the rest of the program (and the
// tests, through QObject::findChild) know them by.

#include <QIcon>
#include <QImage>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zenolt {

class RadioGroup;

struct MainFormWidgets {
    // Left panel.
    QWidget* Panel1 = nullptr;
    QLabel* SelIcon = nullptr;
    QLineEdit* DiskTitle = nullptr;
    QLineEdit* DiskComments = nullptr;
    QPushButton* OKBtn = nullptr;      // "Print", the default button
    QPushButton* BitBtn1 = nullptr;    // "Preview"
    QPushButton* CancelBtn = nullptr;  // "Hide", Esc
    QPushButton* HelpBtn = nullptr;

    // Pages.
    QTabWidget* PageControl1 = nullptr;
    QWidget* LabelSheet = nullptr;
    QComboBox* LabelComboBox = nullptr;
    RadioGroup* RG = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText3 = nullptr;
    QWidget* IconSheet = nullptr;
    QListWidget* ListView2 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLabel* StaticText2 = nullptr;
    QWidget* OptionSheet = nullptr;
    QCheckBox* Autohide = nullptr;
    QCheckBox* CatalogArch = nullptr;
    RadioGroup* FilestoCat = nullptr;
    QWidget* GroupBox1 = nullptr;
    QCheckBox* WriteLabel = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* DefaultBox = nullptr;
    QWidget* TabSheet1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Status bar panels.
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    // Main menu.
    QAction* Printer1 = nullptr;
    QAction* About1 = nullptr;

    // The built-in pictures: Deficon is copied into SelIcon at every drive selection.
    QImage Deficon;
};

// Builds every control into window and returns them.
MainFormWidgets BuildMainFormWidgets(QMainWindow* window, const QString& web_address);

}  // namespace zenolt
