// The main window offscreen: its controls, the settings it reads and writes, the drive selection
// and the two label commands, over a fake drive and a PDF printer.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "app/AboutBox.h"
#include "app/MountWatcher.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "app/TMainForm.h"
#include "browse/CatalogueWindow.h"
#include "browse/DiskTreeModel.h"
#include "help/HelpWindow.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutCommands.h"
#include "platform/FakeMountWatch.h"
#include "search/FoundFilesModel.h"
#include "search/TFastFindForm.h"
#include "tests/gui/MainFormRig.h"
#include "tray/QtTrayHost.h"
#include "usecases/LabelLayouts.h"

namespace zenolt::testing {
namespace {

// The built-in layouts in walk order (name order, ASCII case ignored): the label settings are
// positions in this list. The A4 set (the tests' PAPERSIZE).
constexpr int kDiskette35 = 0;       // 3 x 4 labels
constexpr int kFileListPage = 3;     // 1 x 1
constexpr int kOpticalDisc = 7;      // 1 x 2
constexpr int kOpticalMiniDisc = 8;  // 2 x 3
constexpr int kZipDisk = 9;          // 3 x 5
constexpr int kLayoutCount = 10;
// Set before the first install fills the labels folder.
const bool kA4Paper = setenv("PAPERSIZE", "a4", 1) == 0;

std::string Text(const QString& text) { return text.toStdString(); }

// A caption as the user reads it: without its accelerator's "&".
QString Plain(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

std::optional<std::string> StoredValue(const std::string& path, const char* section,
                                       const char* name) {
    Settings settings(path);
    if (!settings.ValueExists(section, name)) return std::nullopt;
    return settings.ReadString(section, name, "");
}

class MainForm : public ::testing::Test {
protected:
    MainFormRig rig;
};

TEST_F(MainForm, ControlsAtCreation) {
    rig.StartRun();
    TMainForm& form = rig.Form();
    MainFormWidgets& w = rig.W();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Text(form.windowTitle()), "Zenolt");
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_GE(form.width(), 406);
    EXPECT_GE(form.height(), 266);

    struct Caption {
        const char* name;
        const char* text;
        const char* hint;
    };
    for (const Caption& c : std::vector<Caption>{{"OKBtn", "Print", ""},
                                                 {"BitBtn1", "Preview", ""},
                                                 {"CancelBtn", "Hide", ""},
                                                 {"HelpBtn", "Help", ""}}) {
        auto* button = form.findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(Text(Plain(button->text())), c.text);
    }
    EXPECT_TRUE(w.OKBtn->isDefault());
    EXPECT_TRUE(w.OKBtn->font().bold());
    EXPECT_EQ(w.CancelBtn->shortcut(), QKeySequence(Qt::Key_Escape));
    for (const Caption& c :
         std::vector<Caption>{{"DiskTitle", "Disk Title", "Enter Disk Title"},
                              {"DiskComments", "DiskComments", "Enter Disk Comments"}}) {
        auto* edit = form.findChild<QLineEdit*>(c.name);
        ASSERT_NE(edit, nullptr) << c.name;
        EXPECT_EQ(Text(edit->text()), c.text);
        EXPECT_EQ(Text(edit->toolTip()), c.hint);
    }
    EXPECT_EQ(Text(w.SelIcon->toolTip()), "Click on Icons Tab to Change");

    ASSERT_EQ(w.PageControl1->count(), 4);
    const char* pages[] = {"Label", "Icons", "Options", "Memo"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(w.PageControl1->tabText(i)), pages[i]);
    EXPECT_EQ(w.PageControl1->currentWidget(), w.LabelSheet);
    EXPECT_EQ(w.RG->Count(), 4);
    EXPECT_EQ(Text(w.RG->title()), "Position");
    EXPECT_EQ(Text(w.StaticText1->text()), "Order Labels from");
    EXPECT_EQ(Text(Plain(w.StaticText2->text())), "Extract Icons");
    EXPECT_EQ(Text(w.FilestoCat->title()), "Files to Catalog");
    EXPECT_EQ(w.FilestoCat->Count(), 3);
    EXPECT_EQ(Text(w.GroupBox1->property("title").toString()), "Quenmar Interface");
    EXPECT_EQ(Text(w.Label4->text()), "Storage Box");
    EXPECT_EQ(Text(w.Autohide->text()), "Auto Hide");
    EXPECT_EQ(Text(w.CatalogArch->text()), "Include Archived Files");
    EXPECT_EQ(Text(w.WriteLabel->text()), "Write Title to Disk");
    EXPECT_EQ(w.LabelComboBox->count(), 0);
    EXPECT_FALSE(w.LabelComboBox->isEditable());

    // No settings file: the defaults.
    EXPECT_FALSE(w.Autohide->isChecked());
    EXPECT_TRUE(w.CatalogArch->isChecked());
    EXPECT_EQ(w.FilestoCat->ItemIndex(), 0);
    EXPECT_FALSE(w.WriteLabel->isChecked());

    QStringList main_menu;
    for (QAction* a : form.menuBar()->actions()) main_menu << Plain(a->text());
    EXPECT_EQ(main_menu, (QStringList{"Printer", "About"}));
    QStringList tray_menu;
    for (QAction* a : form.PopupMenu1()->actions()) {
        tray_menu << (a->isSeparator() ? QStringLiteral("-") : Plain(a->text()));
    }
    EXPECT_EQ(tray_menu, (QStringList{"Drive", "Search", "Catalogue", "Help", "-", "Quit"}));
    for (const char* name : {"Drive1", "QuickSearch1", "Catalogue1", "Help1", "N1", "Quit1"}) {
        bool found = form.PopupMenu1()->findChild<QObject*>(name) != nullptr;
        for (QAction* a : form.PopupMenu1()->actions()) found |= a->objectName() == name;
        EXPECT_TRUE(found) << name;
    }
}

// What the options read at start-up show, and what closing writes back.
TEST_F(MainForm, OptionsReadAtStartAndWrittenAtClose) {
    struct Case {
        const char* stored;  // [Radio] lines
        bool auto_hide, catalog_arch, write_label;
        int files_to_cat;
        const char* written;  // the [Radio] section after closing
    };
    const Case cases[] = {
        {"", false, true, false, 0, "AutoHide=0\nCatalogArch=1\nWriteLabel=0\nFilesToCat=0\n"},
        {"AutoHide=2\nFilesToCat=0x2\n", true, true, false, 2,
         "AutoHide=1\nFilesToCat=2\nCatalogArch=1\nWriteLabel=0\n"},
        {"FilesToCat=7\nCatalogArch=0\nWriteLabel=1\n", false, false, true, 2,
         "FilesToCat=2\nCatalogArch=0\nWriteLabel=1\nAutoHide=0\n"},
        {"FilesToCat=-5\n", false, true, false, -1,
         "FilesToCat=-1\nAutoHide=0\nCatalogArch=1\nWriteLabel=0\n"},
        {"FilesToCat=two\n", false, true, false, 0,
         "FilesToCat=0\nAutoHide=0\nCatalogArch=1\nWriteLabel=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        rig.WriteSettingsFile(std::string("[Radio]\n") + c.stored);
        rig.StartRun();
        MainFormWidgets& w = rig.W();
        EXPECT_EQ(w.Autohide->isChecked(), c.auto_hide);
        EXPECT_EQ(w.CatalogArch->isChecked(), c.catalog_arch);
        EXPECT_EQ(w.WriteLabel->isChecked(), c.write_label);
        EXPECT_EQ(w.FilestoCat->ItemIndex(), c.files_to_cat);
        if (c.files_to_cat < 0) {
            for (auto* radio : w.FilestoCat->findChildren<QAbstractButton*>()) {
                EXPECT_FALSE(radio->isChecked());
            }
        }
        QSignalSpy closing(&rig.Form(), &TMainForm::closing);
        rig.Form().close();
        EXPECT_EQ(closing.count(), 1);
        EXPECT_EQ(rig.ReadSettingsFile(),
                  std::string("[Radio]\n") + c.written + "\n[Defaults]\nDefaultBox=-1\n\n");
        rig.EndRun();
    }
}

// A fresh settings store gets the values in the program's order; the chosen box is written by
// its position, and none chosen as -1.
TEST_F(MainForm, CloseWritesOptionsThenDefaultBox) {
    rig.Checker().AddBox("Attic");
    rig.Checker().AddBox("Shelf");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    ASSERT_EQ(w.DefaultBox->count(), 2);
    EXPECT_EQ(w.DefaultBox->currentIndex(), 0);
    w.DefaultBox->setCurrentIndex(1);
    w.Autohide->setChecked(true);
    w.CatalogArch->setChecked(false);
    w.WriteLabel->setChecked(true);
    w.FilestoCat->SetItemIndex(-1);
    // The title, comment, memo and position are never stored.
    w.DiskTitle->setText(QStringLiteral("Not stored"));
    w.Memo1->setPlainText(QStringLiteral("Not stored"));
    rig.Form().close();
    EXPECT_EQ(rig.ReadSettingsFile(),
              "[Radio]\nAutoHide=1\nCatalogArch=0\nWriteLabel=1\nFilesToCat=-1\n\n"
              "[Defaults]\nDefaultBox=1\n\n");

    // The stored box is chosen at the next run's first selection; one that is not a position
    // of the list chooses the first box.
    for (const auto& [stored, expected] : {std::pair{"1", 1}, {"5", 0}, {"-1", 0}}) {
        rig.WriteSettingsFile(std::string("[Defaults]\nDefaultBox=") + stored + "\n");
        rig.StartRun();
        rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
        EXPECT_EQ(rig.W().DefaultBox->currentIndex(), expected) << stored;
    }
}

// The printer calibration of the Options page: read from [Defaults] "LabelOffset", written back
// at close only when it was changed.
TEST_F(MainForm, LabelOffsetIsShownAndWrittenWhenChanged) {
    rig.WriteSettingsFile("[Defaults]\nLabelOffset=1.5,-2\n");
    rig.StartRun();
    MainFormWidgets& w = rig.W();
    EXPECT_DOUBLE_EQ(w.OffsetX->value(), 1.5);
    EXPECT_DOUBLE_EQ(w.OffsetY->value(), -2);
    w.OffsetX->setValue(0.5);
    rig.Form().close();
    EXPECT_NE(rig.ReadSettingsFile().find("LabelOffset=0.5,-2\n"), std::string::npos)
        << rig.ReadSettingsFile();

    // A value that is no offset shows none and stays as it is when the field is left alone.
    rig.WriteSettingsFile("[Defaults]\nLabelOffset=left\n");
    rig.StartRun();
    EXPECT_DOUBLE_EQ(rig.W().OffsetX->value(), 0);
    rig.Form().close();
    EXPECT_NE(rig.ReadSettingsFile().find("LabelOffset=left\n"), std::string::npos);
}

// The file is read again at each selection, and closing writes only the values it names: what
// was added to the file by hand while the program ran is used and kept.
TEST_F(MainForm, SettingsEditedWhileRunningAreReadAndKept) {
    rig.WriteSettingsFile("[Radio]\nAutoHide=1\n");
    rig.StartRun();
    const std::string edited =
        "; by hand\n[Radio]\nAutoHide=1\n\n[Defaults]\nInstall=/elsewhere\nFloppyLabel=2\n";
    rig.WriteSettingsFile(edited);
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkFloppy));
    EXPECT_EQ(rig.W().LabelComboBox->currentIndex(), 2);
    rig.W().Autohide->setChecked(false);
    rig.Form().close();
    EXPECT_EQ(rig.ReadSettingsFile(),
              "; by hand\n[Radio]\nAutoHide=0\nCatalogArch=1\nWriteLabel=0\nFilesToCat=0\n\n"
              "[Defaults]\nInstall=/elsewhere\nFloppyLabel=2\nDefaultBox=-1\n");
}

struct SelectionCase {
    const char* what;
    int type;
    DriveKind kind;
    const char* settings;    // [Defaults] lines
    const char* title_file;  // nullptr: none
    const char* volume_label;
    const char* title;  // proposed
    int layout;         // chosen position, -1 none
    int drive_kind;
    bool label_page;  // else the Icons page
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.what; }

class DriveSelection : public MainForm, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(DriveSelection, ProposesTitleLayoutAndPage) {
    const SelectionCase& c = GetParam();
    if (c.title_file) rig.WriteDiskFile("Quenmar.lbl", c.title_file);
    rig.drives.label = c.volume_label;
    rig.WriteSettingsFile(std::string("[Defaults]\n") + c.settings);
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(c.type, c.kind));
    TMainForm& form = rig.Form();
    MainFormWidgets& w = rig.W();

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Text(w.DiskTitle->text()), c.title);
    EXPECT_EQ(Text(w.DiskComments->text()), "Disk Comments");
    ASSERT_EQ(w.LabelComboBox->count(), kLayoutCount);
    EXPECT_EQ(w.LabelComboBox->currentIndex(), c.layout);
    EXPECT_EQ(form.CurrentDriveKind, c.drive_kind);
    EXPECT_EQ(form.CurrentDriveRoot, rig.DiskDir());
    EXPECT_EQ(w.PageControl1->currentWidget(), c.label_page ? w.LabelSheet : w.IconSheet);
    EXPECT_EQ(w.RG->isVisibleTo(&form), c.label_page);
    if (c.layout < 0) {
        // The empty name is still asked for; the loader says it is not there.
        EXPECT_EQ(rig.messages.shown.size(), 1u);
    } else {
        EXPECT_TRUE(rig.messages.shown.empty());
    }
    EXPECT_EQ(Text(w.StatusPanel0->text()), "Disks: 0");
    EXPECT_EQ(Text(w.StatusPanel1->text()), "Files: 0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveSelection,
    ::testing::Values(SelectionCase{"ZipTitleFile", kDriveRemovable, dkZip, "",
                                    "Holiday 2026\r\nsecond line", "MYDISK", "Holiday 2026",
                                    kZipDisk, dkZip, true},
                      SelectionCase{"CdVolumeLabel", kDriveCdRom, dkZip, "", nullptr, "MYDISK",
                                    "Mydisk", kOpticalDisc, dkCDRom, true},
                      SelectionCase{"FloppyDefault", kDriveRemovable, dkFloppy, "", nullptr, "", "",
                                    kDiskette35, dkFloppy, true},
                      SelectionCase{"StoredZipSinglePosition", kDriveRemovable, dkZip,
                                    "ZipLabel=3\n", nullptr, "", "", kFileListPage, dkZip, false},
                      SelectionCase{"StoredCd", kDriveCdRom, dkCDRom, "CDRomLabel=8\nZipLabel=3\n",
                                    nullptr, "", "", kOpticalMiniDisc, dkCDRom, true},
                      SelectionCase{"StoredIndexOutOfRange", kDriveRemovable, dkZip,
                                    "ZipLabel=10\n", nullptr, "", "", -1, dkZip, false},
                      SelectionCase{"StoredFloppyNegative", kDriveRemovable, dkFloppy,
                                    "FloppyLabel=-1\n", nullptr, "", "", -1, dkFloppy, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MainForm, SecondSelectionResetsFieldsAndFillsListsOnce) {
    rig.Checker().AddBox("Attic");
    rig.StartRun();
    const Drive zip = FakeDevice(kDriveRemovable, dkZip);
    rig.ChooseDrive(zip);
    MainFormWidgets& w = rig.W();
    const int icons = w.ListView2->count();
    EXPECT_GT(icons, 0);
    EXPECT_EQ(w.DefaultBox->count(), 1);
    ASSERT_EQ(w.LabelComboBox->count(), kLayoutCount);
    EXPECT_EQ(Text(w.LabelComboBox->itemText(kZipDisk)), "Zip disk");
    EXPECT_EQ(Text(w.LabelComboBox->itemText(kDiskette35)), "Diskette 3.5in");

    w.DiskTitle->setText(QStringLiteral("Typed"));
    w.DiskComments->setText(QStringLiteral("Typed"));
    w.Memo1->setPlainText(QStringLiteral("Typed"));
    w.ListView2->setCurrentRow(0);
    rig.Form().ListView2Click();
    EXPECT_NE(rig.Form().SelectedIcon().SaveToBytes(), TIcon::Default().SaveToBytes());
    w.Autohide->setChecked(true);
    rig.Form().hide();

    rig.WriteDiskFile("Quenmar.lbl", "Second disk\n");
    rig.ChooseDrive(zip);
    EXPECT_TRUE(rig.Form().isVisible());
    EXPECT_EQ(Text(w.DiskTitle->text()), "Second disk");
    EXPECT_EQ(Text(w.DiskComments->text()), "Disk Comments");
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(rig.Form().SelectedIcon().SaveToBytes(), TIcon::Default().SaveToBytes());
    EXPECT_TRUE(w.Autohide->isChecked()) << "options stay";
    EXPECT_EQ(w.ListView2->count(), icons);
    EXPECT_EQ(w.DefaultBox->count(), 1);
    EXPECT_EQ(w.LabelComboBox->count(), kLayoutCount);
}

// A click on the icon list shows the one selected icon; a click that leaves nothing selected
// clears the chosen-icon picture. The selection decides, not the current row.
TEST_F(MainForm, IconListClickFollowsTheSelection) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    w.PageControl1->setCurrentWidget(w.IconSheet);
    ASSERT_GE(w.ListView2->count(), 3);
    QWidget* viewport = w.ListView2->viewport();
    const auto shown = [&] {
        return w.SelIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto item_image = [&](int row) {
        return w.ListView2->item(row)->icon().pixmap(32, 32).toImage().convertToFormat(
            QImage::Format_ARGB32);
    };
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at = row < 0 ? QPoint(viewport->width() - 2, viewport->height() - 2)
                                  : w.ListView2->visualItemRect(w.ListView2->item(row)).center();
        ASSERT_FALSE(row < 0 && w.ListView2->itemAt(at) != nullptr) << "a free spot";
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at);
    };

    click(-1);  // nothing selected: the default icon goes too
    EXPECT_TRUE(rig.Form().SelectedIcon().Empty());
    EXPECT_TRUE(w.SelIcon->pixmap().isNull());
    click(1);
    EXPECT_EQ(shown(), item_image(1));
    EXPECT_FALSE(rig.Form().SelectedIcon().Empty());
    click(-1);  // beside the icons: nothing is selected
    EXPECT_TRUE(w.ListView2->selectedItems().isEmpty());
    EXPECT_TRUE(w.SelIcon->pixmap().isNull());
    EXPECT_TRUE(rig.Form().SelectedIcon().Empty());
    click(2);
    EXPECT_EQ(shown(), item_image(2));
    click(2, Qt::ControlModifier);  // deselects it
    EXPECT_TRUE(rig.Form().SelectedIcon().Empty());

    // The current row without a selection chooses nothing; a selection that is not the current
    // row chooses its item.
    w.ListView2->setCurrentRow(0);
    w.ListView2->clearSelection();
    rig.Form().ListView2Click();
    EXPECT_TRUE(rig.Form().SelectedIcon().Empty());
    w.ListView2->item(2)->setSelected(true);
    ASSERT_EQ(w.ListView2->currentRow(), 0);
    rig.Form().ListView2Click();
    EXPECT_EQ(shown(), item_image(2));
}

// The chosen icon is shown as selected: its whole cell in the list is highlighted, not a mark
// under the picture. Counted as the part of the cell around the picture that is not the list's
// background.
TEST_F(MainForm, ChosenIconIsHighlightedInTheList) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    w.PageControl1->setCurrentWidget(w.IconSheet);
    ASSERT_GE(w.ListView2->count(), 2);
    QTest::mouseClick(w.ListView2->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.ListView2->visualItemRect(w.ListView2->item(1)).center());
    ASSERT_EQ(w.ListView2->selectedItems().size(), 1);
    const QImage shot =
        w.ListView2->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = w.ListView2->viewport()->palette().color(QPalette::Base).rgb();
    const auto marked_share = [&](int row) {
        const QRect cell = w.ListView2->visualItemRect(w.ListView2->item(row));
        const QRect picture(cell.center() - QPoint(16, 16), QSize(32, 32));
        int around = 0, marked = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (picture.contains(x, y) || !shot.rect().contains(x, y)) continue;
                ++around;
                marked += shot.pixel(x, y) != background;
            }
        }
        return around == 0 ? 0.0 : double(marked) / around;
    };
    EXPECT_GT(marked_share(1), 0.5) << "the chosen icon's cell is highlighted";
    EXPECT_LT(marked_share(0), 0.05) << "another icon's cell is not";
    EXPECT_TRUE(w.ListView2->item(1)->text().trimmed().isEmpty()) << "no caption under icons";
}

// The window's label list and the command line's choice read one list: a layout in a subfolder
// is offered, a hidden one is not, and the stored index names the same layout in both.
TEST_F(MainForm, LabelListIsTheCommandLinesList) {
    const std::string labels = rig.InstallDir() + "/labels/";
    std::filesystem::create_directories(labels + "more");
    std::filesystem::copy_file(labels + "Zip disk.qr2", labels + "more/Zz extra.qr2");
    std::filesystem::copy_file(labels + "Zip disk.qr2", labels + ".Zz hidden.qr2");
    rig.WriteSettingsFile("[Defaults]\nZipLabel=10\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();

    std::vector<std::string> shown;
    for (int i = 0; i < w.LabelComboBox->count(); ++i) {
        shown.push_back(Text(w.LabelComboBox->itemText(i)));
    }
    EXPECT_EQ(shown, ListLabelLayouts(labels));
    EXPECT_EQ(shown.size(), size_t(kLayoutCount + 1));
    const Settings settings(rig.SettingsPath());
    const LayoutChoice chosen =
        ChooseLabelLayout(std::nullopt, DeriveProgramDirs(rig.InstallDir()), settings, dkZip);
    EXPECT_EQ(Text(w.LabelComboBox->currentText()), chosen.layout_name);
    EXPECT_EQ(chosen.layout_name, "Zz extra");
}

TEST_F(MainForm, PrintCataloguesOnceThenUpdates) {
    rig.Checker().AddBox("Attic");
    rig.WriteDiskFile("Quenmar.lbl", "Backup one\n");
    rig.WriteDiskFile("readme.txt", "hello");
    rig.WriteDiskFile("docs/letter.txt", "dear");
    rig.WriteSettingsFile("[Radio]\nFilesToCat=1\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    w.DiskComments->setText(QStringLiteral("First words"));
    w.Memo1->setPlainText(QStringLiteral("memo one"));
    w.OKBtn->click();
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    EXPECT_TRUE(rig.messages.asked.empty());
    EXPECT_EQ(rig.Form().LastCataloguedTitle, "Backup one");
    EXPECT_GT(QFileInfo(QString::fromStdString(rig.PdfPath())).size(), 0);

    TDataModule1& check = rig.Checker();
    std::vector<DiskSummary> disks = check.ListDisks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].diskname, "Backup one");
    EXPECT_EQ(disks[0].comment, "First words");
    EXPECT_EQ(disks[0].boxname, "Attic");
    const uint32_t files = check.FileCount();
    EXPECT_GE(files, 3u);
    EXPECT_EQ(Text(w.StatusPanel0->text()), "Disks: 1");
    EXPECT_EQ(Text(w.StatusPanel1->text()), "Files: " + std::to_string(files));
    EXPECT_TRUE(rig.Form().isVisible()) << "Auto Hide is off";

    // Same title: the record is updated with what was typed since, nothing is scanned again.
    QFile::remove(QString::fromStdString(rig.PdfPath()));
    rig.WriteDiskFile("later.txt", "not catalogued");
    w.DiskComments->setText(QStringLiteral("Disk Comments"));
    w.Memo1->setPlainText(QStringLiteral("memo two"));
    w.Autohide->setChecked(true);
    w.OKBtn->click();
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_TRUE(rig.messages.asked.empty());
    disks = check.ListDisks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].comment, "") << "the placeholder is no comment";
    EXPECT_EQ(check.FileCount(), files);
    EXPECT_GT(QFileInfo(QString::fromStdString(rig.PdfPath())).size(), 0);
    EXPECT_FALSE(rig.Form().isVisible()) << "Auto Hide";
}

// After a print the layout is remembered for the drive's kind only when it differs from the
// value read with the defaults 0, 10 and 8.
TEST_F(MainForm, PrintRemembersLayoutOnlyWhenItDiffers) {
    struct Case {
        int type;
        DriveKind kind;
        const char* name;
        const char* stored;  // nullptr: nothing stored
        int chosen;
        const char* expected;  // nullptr: still nothing stored
    };
    const Case cases[] = {
        {kDriveRemovable, dkZip, "ZipLabel", nullptr, kZipDisk, "9"},
        {kDriveRemovable, dkZip, "ZipLabel", nullptr, 1, "1"},
        {kDriveCdRom, dkCDRom, "CDRomLabel", nullptr, kOpticalMiniDisc, nullptr},
        {kDriveCdRom, dkCDRom, "CDRomLabel", nullptr, kOpticalDisc, "7"},
        {kDriveRemovable, dkFloppy, "FloppyLabel", nullptr, 0, nullptr},
        {kDriveRemovable, dkFloppy, "FloppyLabel", "4", 2, "2"},
        {kDriveRemovable, dkFloppy, "FloppyLabel", "2", 2, "2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " chosen " + std::to_string(c.chosen));
        rig.WriteSettingsFile(c.stored
                                  ? std::string("[Defaults]\n") + c.name + "=" + c.stored + "\n"
                                  : std::string());
        rig.WriteDiskFile("Quenmar.lbl", "Disk " + std::to_string(++n) + "\n");
        rig.StartRun();
        rig.ChooseDrive(FakeDevice(c.type, c.kind));
        MainFormWidgets& w = rig.W();
        w.LabelComboBox->setCurrentIndex(c.chosen);
        rig.Form().LabelComboBoxChange();
        rig.Form().PrintBtn1Click();
        EXPECT_TRUE(rig.messages.shown.empty());
        const auto value = StoredValue(rig.SettingsPath(), kDefaultsSection, c.name);
        if (c.expected) {
            EXPECT_EQ(value.value_or("(none)"), c.expected);
        } else {
            EXPECT_FALSE(value.has_value()) << *value;
        }
        rig.EndRun();
    }
}

TEST_F(MainForm, PreviewRecordsPagesAndWritesNoSetting) {
    rig.WriteDiskFile("Quenmar.lbl", "Previewed\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    w.Autohide->setChecked(true);
    w.BitBtn1->click();
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    EXPECT_EQ(rig.preview_calls, 1);
    EXPECT_GE(rig.previews, 1);
    EXPECT_TRUE(rig.Form().isVisible()) << "a preview never hides";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.PdfPath())));
    EXPECT_FALSE(StoredValue(rig.SettingsPath(), kDefaultsSection, "ZipLabel").has_value());
    EXPECT_EQ(rig.Checker().ListDisks().size(), 1u) << "a preview catalogues too";
    EXPECT_EQ(Text(w.StatusPanel0->text()), "Disks: 1");
}

// A layout edited by hand that leaves an element blank, has no band "BAND1" to move to the
// chosen position, or puts the chosen label off the page: Print and Preview say so.
TEST_F(MainForm, LayoutMistakesAreShown) {
    rig.WriteDiskFile("Quenmar.lbl", "Edited\n");
    rig.StartRun();
    const std::string labels = rig.InstallDir() + "/labels/";
    std::ostringstream source, err;
    ASSERT_EQ(labels::LayoutDump(labels + "Zip disk.qr2", source, err), 0);
    struct Case {
        const char* name;
        std::string from, to;
        int position;                      // label number, from 1
        std::vector<std::string> message;  // parts of it
    } cases[] = {
        {"misspelt field", "\"DISKNAME\"", "\"DISKNAEM\"", 1, {"DISKNAEM"}},
        {"no BAND1", "\"BAND1\"", "\"BAND2\"", 4, {"BAND1", "position"}},
        {"off the page", "\"rowPitch\": 50.8", "\"rowPitch\": 508", 15, {"off the page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = source.str();
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        const std::string src = rig.Root() + "/edited.json";
        std::ofstream(src) << text;
        // Sorted after the built-in layouts: the Zip setting's index 10 chooses it.
        ASSERT_EQ(labels::LayoutCompile(src, labels + "Zz edited.qr2", err), 0) << err.str();
        rig.WriteSettingsFile("[Defaults]\nZipLabel=10\n");
        rig.StartRun();
        rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
        MainFormWidgets& w = rig.W();
        ASSERT_EQ(Text(w.LabelComboBox->currentText()), "Zz edited");
        w.RG->SetItemIndex(labels::ButtonForLabel(c.position, 3, 5));
        for (QPushButton* button : {w.BitBtn1, w.OKBtn}) {
            rig.messages.shown.clear();
            rig.messages.kinds.clear();
            button->click();
            ASSERT_EQ(rig.messages.shown.size(), 1u) << Text(button->text());
            for (const std::string& part : c.message) {
                EXPECT_NE(rig.messages.shown[0].find(part), std::string::npos)
                    << rig.messages.shown[0];
            }
            EXPECT_EQ(rig.messages.kinds[0], MessageKind::kWarning);
        }
    }
}

// The catalogue window labels a stored disk without cataloguing anything: Preview shows its
// pages, Print prints them, and a disk gone meanwhile is a message.
TEST_F(MainForm, CatalogueWindowLabelsAStoredDisk) {
    rig.WriteDiskFile("Quenmar.lbl", "Stored\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    rig.W().OKBtn->click();
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(rig.PdfPath())));
    const uint32_t records = rig.Checker().FileCount();
    rig.WriteDiskFile("later/folder.txt", "not catalogued\n");  // a folder is listed too

    // A catalogued disk's notification opens the window on the disk.
    rig.Form().ShowDiskInCatalogue(QStringLiteral("Stored"));
    browse::CatalogueWindow* window = rig.Form().CatalogueWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(window->OpenContents());
    EXPECT_EQ(window->OpenContents()->title(), "Stored");
    ASSERT_EQ(window->SelectedDisk(), "Stored");
    window->PrintLabel(true);
    EXPECT_EQ(rig.preview_calls, 1);
    EXPECT_GE(rig.previews, 1);
    window->PrintLabel(false);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(rig.PdfPath())));
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    EXPECT_EQ(rig.Checker().FileCount(), records) << "nothing is catalogued again";

    rig.Checker().DeleteDisk("Stored");  // by another program: the window still shows it
    window->PrintLabel(true);
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_NE(rig.messages.shown[0].find("No disk titled \"Stored\""), std::string::npos);
    EXPECT_EQ(rig.preview_calls, 1);
}

// A disk the user chose to keep prints from its stored record, and the next Print of that title
// asks again instead of overwriting the kept description with the window's fields.
TEST_F(MainForm, DeclinedOverwriteKeepsTheStoredDisk) {
    rig.WriteDiskFile("Quenmar.lbl", "Kept disk\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    rig.W().DiskComments->setText(QStringLiteral("Original"));
    rig.W().OKBtn->click();
    ASSERT_EQ(rig.Checker().ListDisks().size(), 1u);

    rig.StartRun();  // a later run: the title was not catalogued in it
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    rig.W().DiskComments->setText(QStringLiteral("Changed"));
    rig.W().Memo1->setPlainText(QStringLiteral("Changed"));
    rig.messages.answers = {false, false};
    rig.W().OKBtn->click();
    EXPECT_EQ(rig.messages.asked.size(), 1u);
    EXPECT_EQ(rig.Form().LastCataloguedTitle, "");
    EXPECT_GT(QFileInfo(QString::fromStdString(rig.PdfPath())).size(), 0) << "label printed";
    rig.W().OKBtn->click();
    EXPECT_EQ(rig.messages.asked.size(), 2u) << "asked again, not updated";
    const std::vector<DiskSummary> disks = rig.Checker().ListDisks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].comment, "Original");

    // Accepting replaces it and the title counts as catalogued.
    rig.messages.answers = {true};
    rig.W().OKBtn->click();
    EXPECT_EQ(rig.messages.asked.size(), 3u);
    EXPECT_EQ(rig.Form().LastCataloguedTitle, "Kept disk");
    EXPECT_EQ(rig.Checker().ListDisks().at(0).comment, "Changed");
}

TEST_F(MainForm, DriveWithNothingMountedStopsWithAMessage) {
    rig.drives.root.clear();
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    EXPECT_TRUE(rig.Form().isVisible());
    EXPECT_EQ(Text(w.DiskTitle->text()), "");
    for (QPushButton* button : {w.OKBtn, w.BitBtn1}) {
        rig.messages.shown.clear();
        button->click();
        ASSERT_EQ(rig.messages.shown.size(), 1u);
        EXPECT_EQ(rig.messages.shown[0], "There is no disk in sdz1 Drive.");
        EXPECT_EQ(rig.messages.kinds[0], MessageKind::kError);
    }
    EXPECT_EQ(rig.preview_calls, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.PdfPath())));
    EXPECT_TRUE(rig.Checker().ListDisks().empty());
    EXPECT_FALSE(StoredValue(rig.SettingsPath(), kDefaultsSection, "ZipLabel").has_value());

    // Typing a title changes nothing: there is still no disk to catalogue.
    w.DiskTitle->setText(QStringLiteral("Typed"));
    rig.messages.shown.clear();
    w.OKBtn->click();
    EXPECT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_TRUE(rig.Checker().ListDisks().empty());
}

// An empty or all-blank title is refused before anything is catalogued, printed or shown, and
// the user is sent back to the title field.
TEST_F(MainForm, EmptyTitleIsRefusedBeforeCataloguing) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    ASSERT_EQ(Text(w.DiskTitle->text()), "") << "the disk has no title file";
    rig.Form().show();
    for (const char* title : {"", "   ", "\t "}) {
        for (QPushButton* button : {w.OKBtn, w.BitBtn1}) {
            SCOPED_TRACE(Text(button->text()) + " with \"" + title + "\"");
            w.DiskTitle->setText(QString::fromUtf8(title));
            w.Memo1->setFocus();
            rig.messages.shown.clear();
            button->click();
            ASSERT_EQ(rig.messages.shown.size(), 1u);
            EXPECT_EQ(rig.messages.shown[0], "Please enter a title for the disk.");
            EXPECT_EQ(rig.Form().focusWidget(), w.DiskTitle);
        }
    }
    EXPECT_TRUE(rig.messages.asked.empty());
    EXPECT_EQ(rig.preview_calls, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.PdfPath())));
    EXPECT_TRUE(rig.Checker().ListDisks().empty());
    EXPECT_EQ(rig.Form().LastCataloguedTitle, "");
}

// A root that goes away after the drive was chosen (a folder removed, a medium unmounted) stops
// Print and Preview with a message naming the drive instead of cataloguing an empty disk.
TEST_F(MainForm, VanishedRootStopsWithAMessage) {
    rig.WriteDiskFile("Quenmar.lbl", "Gone soon\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    ASSERT_EQ(Text(w.DiskTitle->text()), "Gone soon");
    std::filesystem::remove_all(rig.DiskDir());
    for (QPushButton* button : {w.OKBtn, w.BitBtn1}) {
        SCOPED_TRACE(Text(button->text()));
        rig.messages.shown.clear();
        button->click();
        ASSERT_EQ(rig.messages.shown.size(), 1u);
        EXPECT_NE(rig.messages.shown[0].find("sdz1 Drive"), std::string::npos)
            << rig.messages.shown[0];
        EXPECT_EQ(rig.messages.kinds[0], MessageKind::kError);
    }
    EXPECT_EQ(rig.preview_calls, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.PdfPath())));
    EXPECT_TRUE(rig.Checker().ListDisks().empty());
}

// With no printer installed the toolkit's printer falls back to a PDF device without a file:
// Print says so before anything is catalogued, and so does the Printer command.
TEST_F(MainForm, NoPrinterStopsPrintBeforeCataloguing) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
    rig.printer.setOutputFileName(QString());
    rig.WriteDiskFile("Quenmar.lbl", "Unprinted\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    w.Autohide->setChecked(true);
    w.OKBtn->click();
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    const std::string& said = rig.messages.shown[0];
    EXPECT_EQ(said.rfind("Report printer not ready\n", 0), 0u) << said;
    for (const char* part : {"No printer is installed", "Preview", "PDF"}) {
        EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
    }
    EXPECT_TRUE(rig.Checker().ListDisks().empty()) << "nothing catalogued";
    EXPECT_TRUE(rig.Form().isVisible()) << "not hidden";
    EXPECT_FALSE(StoredValue(rig.SettingsPath(), kDefaultsSection, "ZipLabel").has_value());

    rig.messages.shown.clear();
    w.Printer1->trigger();
    EXPECT_EQ(rig.printer_setups, 0) << "no empty printer list";
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0], said);

    // Preview still works.
    rig.messages.shown.clear();
    w.BitBtn1->click();
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(rig.preview_calls, 1);
}

// Print is the default button: Enter in a field prints, Enter in the memo starts a new line.
TEST_F(MainForm, EnterPrintsExceptInTheMemo) {
    rig.WriteDiskFile("Quenmar.lbl", "Entered\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("\n"));
    EXPECT_TRUE(rig.Checker().ListDisks().empty());
    QTest::keyClick(w.DiskComments, Qt::Key_Return);
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    EXPECT_EQ(rig.Checker().ListDisks().size(), 1u);
    EXPECT_GT(QFileInfo(QString::fromStdString(rig.PdfPath())).size(), 0);
}

// Enter presses the button that has the focus; only without one it presses Print.
TEST_F(MainForm, EnterPressesTheFocusedButton) {
    struct Case {
        const char* focused;
        bool prints, previews, hides, helps;
    };
    const Case cases[] = {
        {"OKBtn", true, false, false, false},         {"BitBtn1", false, true, false, false},
        {"CancelBtn", false, false, true, false},     {"HelpBtn", false, false, false, true},
        {"SpeedButton2", false, false, false, false}, {"Autohide", true, false, false, false},
    };
    THelpWindow help;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused);
        std::filesystem::remove(rig.PdfPath());
        rig.WriteDiskFile("Quenmar.lbl", std::string("Entered on ") + c.focused + "\n");
        rig.StartRun();
        rig.Form().SetHelpWindow(&help);
        help.hide();
        rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
        auto* target = rig.Form().findChild<QWidget*>(c.focused);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        ASSERT_EQ(rig.Form().focusWidget(), target);
        rig.preview_calls = 0;
        QTest::keyClick(target, Qt::Key_Return);
        ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(rig.PdfPath())), c.prints);
        EXPECT_EQ(rig.preview_calls, c.previews ? 1 : 0);
        EXPECT_EQ(!rig.Form().isVisible(), c.hides);
        EXPECT_EQ(help.isVisible(), c.helps);
        rig.EndRun();
    }
}

// The main window and the About box appear in the middle of the screen.
TEST_F(MainForm, MainWindowAndAboutBoxAreCentred) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    TMainForm& form = rig.Form();
    ASSERT_TRUE(form.isVisible());
    const QPoint middle = form.screen()->availableGeometry().center();
    // Placed before the window has its frame: off by at most the frame's width on each axis.
    const auto near = [&middle](const QWidget& window) {
        const QRect frame = window.frameGeometry();
        const QSize border = frame.size() - window.geometry().size();
        const QPoint off = frame.center() - middle;
        return std::abs(off.x()) <= border.width() + 1 && std::abs(off.y()) <= border.height() + 1;
    };
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    EXPECT_TRUE(near(form)) << text(form.frameGeometry()) << " in "
                            << text(form.screen()->availableGeometry());

    form.move(0, 0);  // a window the user moved keeps its place; the box still goes in the middle
    QRect about;
    bool centred = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TAboutBox*>(window); box && box->isVisible()) {
                about = box->frameGeometry();
                centred = near(*box);
                box->accept();
            }
        }
    });
    rig.W().About1->trigger();
    ASSERT_FALSE(about.isEmpty()) << "no About box shown";
    EXPECT_TRUE(centred) << text(about);
}

// A search started from the tray before any drive was chosen reads the install's catalogue
// and its results window stands in the middle of the screen.
TEST_F(MainForm, SearchBeforeAnyDriveReadsTheCatalogueAndIsCentred) {
    rig.WriteDiskFile("Quenmar.lbl", "Searched\n");
    rig.WriteDiskFile("readme.txt", "hello");
    rig.WriteSettingsFile("[Radio]\nFilesToCat=1\n");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    rig.W().OKBtn->click();  // catalogued in an earlier run
    ASSERT_EQ(rig.Checker().ListDisks().size(), 1u);
    struct Answer : SearchInput {
        bool InputQuery(const std::string&, const std::string&, std::string* text) override {
            *text = "Read";
            return true;
        }
    } answer;
    rig.search_input = &answer;
    rig.StartRun();
    TFastFindForm results(rig.Data(), rig.messages, &rig.Form());
    rig.Form().SetFastFindForm(&results);
    ASSERT_FALSE(rig.Form().isVisible());
    QRect frame, screen;
    int rows = -1;
    QTimer::singleShot(0, [&] {
        rows = results.Model()->rowCount();
        frame = results.frameGeometry();
        screen = results.screen()->availableGeometry();
        results.accept();
    });
    rig.Form().findChild<QAction*>(QStringLiteral("QuickSearch1"))->trigger();
    ASSERT_FALSE(frame.isEmpty()) << "no results window shown";
    EXPECT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    EXPECT_EQ(rows, 1) << "Readme.txt";
    const QPoint off = frame.center() - screen.center();
    const QSize border = frame.size() - results.geometry().size();
    EXPECT_LE(std::abs(off.x()), border.width() + 1) << off.x();
    EXPECT_LE(std::abs(off.y()), border.height() + 1) << off.y();
}

// Extract Icons is a button one can see and understand, and says so when the drive has
// nothing to take icons from.
TEST_F(MainForm, ExtractIconsButtonShowsAndTellsWhenNothingIsFound) {
    rig.WriteDiskFile("readme.txt", "no icons here");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    EXPECT_FALSE(w.SpeedButton2->icon().isNull()) << "not a blank square";
    EXPECT_FALSE(w.SpeedButton2->toolTip().isEmpty());
    const int before = w.ListView2->count();
    w.SpeedButton2->click();
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(w.ListView2->count(), before);
    EXPECT_EQ(Text(rig.Form().statusBar()->currentMessage()),
              "No programs, libraries or icon files with icons were found on sdz1 Drive.");
}

// F1 opens the help page of the page showing, wherever the focus is in the window.
TEST_F(MainForm, F1OpensTheHelpOfThePageShowing) {
    rig.StartRun();
    THelpWindow help;
    rig.Form().SetHelpWindow(&help);
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    QApplication::setActiveWindow(&rig.Form());
    const std::pair<QWidget*, int> pages[] = {{w.LabelSheet, kHelpContextLabel},
                                              {w.IconSheet, kHelpContextIcons},
                                              {w.OptionSheet, kHelpContextOptions},
                                              {w.TabSheet1, kHelpContextMemo}};
    for (const auto& [page, context] : pages) {
        SCOPED_TRACE(context);
        help.hide();
        w.PageControl1->setCurrentWidget(page);
        w.DiskTitle->setFocus();
        QTest::keyClick(w.DiskTitle, Qt::Key_F1);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.Browser()->source(), THelpWindow::ContextUrl(context));
    }
}

// The Options page manages the storage boxes: Add asks for a name and selects the new box,
// Remove asks first and keeps the box when the answer is no.
TEST_F(MainForm, OptionsPageAddsAndRemovesStorageBoxes) {
    struct Answer : SearchInput {
        std::string name;
        bool InputQuery(const std::string&, const std::string&, std::string* text) override {
            *text = name;
            return !name.empty();
        }
    } answer;
    rig.search_input = &answer;
    rig.Checker().AddBox("Attic");
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    ASSERT_NE(w.AddBoxBtn, nullptr);
    ASSERT_NE(w.RemoveBoxBtn, nullptr);
    const auto listed = [&w] {
        QStringList names;
        for (int i = 0; i < w.DefaultBox->count(); ++i) names << w.DefaultBox->itemText(i);
        return names;
    };

    answer.name = "  Garage ";
    w.AddBoxBtn->click();
    EXPECT_EQ(listed(), (QStringList{"Attic", "Garage"}));
    EXPECT_EQ(Text(w.DefaultBox->currentText()), "Garage");
    EXPECT_EQ(rig.Checker().ListBoxes(), (std::vector<std::string>{"Attic", "Garage"}));
    answer.name.clear();  // cancelled
    w.AddBoxBtn->click();
    answer.name = "Garage";  // already there: chosen, not added twice
    w.DefaultBox->setCurrentIndex(0);
    w.AddBoxBtn->click();
    EXPECT_EQ(listed(), (QStringList{"Attic", "Garage"}));
    EXPECT_EQ(Text(w.DefaultBox->currentText()), "Garage");

    rig.messages.answers = {false};
    w.RemoveBoxBtn->click();
    EXPECT_EQ(rig.messages.asked.size(), 1u);
    EXPECT_EQ(listed(), (QStringList{"Attic", "Garage"}));
    rig.messages.answers = {true};
    w.RemoveBoxBtn->click();
    EXPECT_EQ(listed(), (QStringList{"Attic"}));
    EXPECT_EQ(rig.Checker().ListBoxes(), (std::vector<std::string>{"Attic"}));
    EXPECT_TRUE(rig.messages.shown.empty());
}

// Esc closes an open drop-down and nothing else; with nothing open it is Hide's key.
TEST_F(MainForm, EscClosesAnOpenDropDownOnly) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    TMainForm& form = rig.Form();
    QComboBox* layouts = rig.W().LabelComboBox;
    QApplication::setActiveWindow(&form);
    layouts->setFocus();
    layouts->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    QTest::qWait(200);  // the button's shortcut clicks after a short delay
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closes";
    EXPECT_TRUE(form.isVisible()) << "the window stays";

    QApplication::setActiveWindow(&form);  // the closed popup leaves no window active here
    layouts->setFocus();
    QTest::keyClick(layouts, Qt::Key_Escape);
    QTest::qWait(200);
    EXPECT_FALSE(form.isVisible()) << "Hide";
}

// Every button and the web link are reached with Tab on the page that shows them; Enter or
// Space on the link opens it; the buttons and menu items have accelerators, no two alike.
TEST_F(MainForm, KeyboardReachesEveryButtonTheLinkAndTheAccelerators) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    TMainForm& form = rig.Form();
    MainFormWidgets& w = rig.W();
    QApplication::setActiveWindow(&form);
    const std::vector<QWidget*> everywhere = {w.DiskTitle, w.DiskComments, w.OKBtn,
                                              w.BitBtn1,   w.CancelBtn,    w.HelpBtn};
    const std::pair<QWidget*, std::vector<QWidget*>> pages[] = {
        {w.LabelSheet, {w.LabelComboBox, w.StaticText3}},
        {w.IconSheet, {w.ListView2, w.SpeedButton2}},
        {w.OptionSheet, {w.Autohide, w.DefaultBox, w.AddBoxBtn, w.RemoveBoxBtn}},
        {w.TabSheet1, {w.Memo1}},
    };
    for (const auto& [page, own] : pages) {
        SCOPED_TRACE(Text(page->objectName()));
        w.PageControl1->setCurrentWidget(page);
        w.DiskTitle->setFocus();
        std::set<QWidget*> reached;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        std::vector<QWidget*> expected = everywhere;
        expected.insert(expected.end(), own.begin(), own.end());
        for (QWidget* widget : expected) {
            EXPECT_TRUE(reached.count(widget)) << Text(widget->objectName()) << " by Tab";
        }
    }

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        w.PageControl1->setCurrentWidget(w.LabelSheet);
        rig.opened_address.clear();
        w.LabelComboBox->setFocus();
        QTest::keyClick(w.LabelComboBox, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w.StaticText3);
        QTest::keyClick(w.StaticText3, key);
        EXPECT_EQ(rig.opened_address.rfind("http", 0), 0u) << "the link opened";
        EXPECT_TRUE(rig.messages.shown.empty()) << "nothing printed";
        EXPECT_EQ(rig.preview_calls, 0);
    }

    // Accelerators: one letter each, no letter twice among what shows together.
    const auto letter = [](const QString& text) { return QKeySequence::mnemonic(text).toString(); };
    const std::vector<QString> window_captions = {
        w.OKBtn->text(),       w.BitBtn1->text(),   w.CancelBtn->text(),
        w.HelpBtn->text(),     w.Printer1->text(),  w.About1->text(),
        w.StaticText2->text(), w.AddBoxBtn->text(), w.RemoveBoxBtn->text()};
    std::vector<QString> tray_captions;
    for (QAction* a : form.PopupMenu1()->actions()) {
        if (!a->isSeparator()) tray_captions.push_back(a->text());
    }
    for (const auto& captions : {window_captions, tray_captions}) {
        std::set<QString> letters;
        for (const QString& caption : captions) {
            EXPECT_FALSE(letter(caption).isEmpty()) << Text(caption);
            EXPECT_TRUE(letters.insert(letter(caption)).second) << Text(caption) << " repeats";
        }
    }
    // Alt and the letter presses the button; Hide keeps Esc and has its letter too.
    w.PageControl1->setCurrentWidget(w.LabelSheet);
    w.DiskTitle->setText(QStringLiteral("Keyed"));
    w.DiskComments->setFocus();
    QTest::keyClick(w.DiskComments, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.preview_calls == 1; }, 1000)) << "Alt+V: Preview";
    EXPECT_EQ(w.CancelBtn->shortcut(), QKeySequence(Qt::Key_Escape));
    QTest::keyClick(w.DiskComments, Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 1000)) << "Alt+H: Hide";
}

// Started before any notification area: the fallback window's Drive button opens the Drive
// submenu, which lists the drives as it does from the tray menu, and choosing one opens the
// main window.
TEST_F(MainForm, FallbackWindowDriveButtonListsTheDrives) {
    rig.StartRun();
    rig.drives.drives = {FakeDevice(kDriveRemovable, dkZip)};
    tray::QtTrayHost host(&rig.Form(), rig.Form().PopupMenu1());
    host.Start(0);
    ASSERT_NE(host.FallbackWindow(), nullptr) << "the offscreen platform has no tray";
    QToolButton* button = nullptr;
    for (auto* b : host.FallbackWindow()->findChildren<QToolButton*>()) {
        if (Plain(b->text()) == QStringLiteral("Drive")) button = b;
    }
    ASSERT_NE(button, nullptr);
    QStringList listed;
    QTimer::singleShot(100, [&] {
        QMenu* menu = rig.Form().DriveMenu();
        for (QAction* item : menu->actions()) listed << item->text();
        if (!menu->actions().isEmpty()) menu->actions().front()->trigger();
        menu->close();
    });
    button->showMenu();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("sdz1 Drive"), QString(),
                                   QStringLiteral("Disk image...")}));
    EXPECT_TRUE(rig.Form().isVisible()) << "the drive was chosen";
}

// A disk mounted while the program runs is announced with the title the drive selection would
// propose; the notification's click chooses the drive as the Drive submenu does, or opens a disk
// already catalogued in the catalogue window when one is connected. The Options page turns it off.
TEST_F(MainForm, InsertedDiskIsAnnouncedAndTheClickSelectsIt) {
    struct Case {
        const char* what;
        const char* title_file;  // nullptr: none on the disk
        const char* label;       // the volume label
        const char* stored;      // a disk catalogued before under this title, nullptr: none
        DriveKind stored_kind;
        bool catalogue_window;  // something connected to openDiskInCatalogue
        const char* settings;
        const char* notice;       // nullptr: no notification
        const char* title_shown;  // the main window's title after the click; nullptr: not shown
    };
    const Case cases[] = {
        {"title file", "Holiday 2026\r\n", "", nullptr, dkZip, false, "",
         "Disk Holiday 2026 inserted: click to catalogue", "Holiday 2026"},
        {"volume label", nullptr, "MYDISK", nullptr, dkZip, false, "",
         "Disk Mydisk inserted: click to catalogue", "Mydisk"},
        {"nothing names it", nullptr, "", nullptr, dkZip, false, "",
         "Disk inserted in sdz1 Drive: click to catalogue", ""},
        {"catalogued, no catalogue window", "Kept 4\n", "", "Kept 4", dkZip, false, "",
         "Disk Kept 4 inserted: already catalogued, click to catalogue it again", "Kept 4"},
        {"catalogued, catalogue window", "Kept 5\n", "", "Kept 5", dkZip, true, "",
         "Disk Kept 5 inserted: already catalogued, click to open it in the catalogue", nullptr},
        {"same title, another kind of disk", "Kept 6\n", "", "Kept 6", dkCDRom, true, "",
         "Disk Kept 6 inserted: click to catalogue", "Kept 6"},
        {"turned off", "Holiday 2026\n", "", nullptr, dkZip, false, "[Defaults]\nAnnounceDisks=0\n",
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(rig.DiskDir() + "Quenmar.lbl");
        if (c.title_file) rig.WriteDiskFile("Quenmar.lbl", c.title_file);
        rig.drives.label = c.label;
        if (c.stored) {
            CatalogueWriter writer = rig.Checker().Write();
            DiskRow disk;
            disk.diskname = c.stored;
            disk.disktype = c.stored_kind;
            writer.AddDisk(disk);
            writer.Close();
        }
        rig.WriteSettingsFile(c.settings);
        rig.StartRun();
        rig.notifications.clear();
        EXPECT_EQ(rig.W().AnnounceDisks->isChecked(), c.notice != nullptr);
        QStringList opened;
        if (c.catalogue_window) {
            QObject::connect(&rig.Form(), &TMainForm::openDiskInCatalogue,
                             [&opened](const QString& title) { opened << title; });
        }
        MountWatcher watcher(rig.drives, [&](const Drive& d) { rig.Form().DriveMounted(d); });
        ASSERT_TRUE(watcher.Watching());
        const Drive stick = FakeDevice(kDriveRemovable, dkZip);
        rig.drives.drives = {stick};
        rig.drives.watch->Announce(stick);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.drives.watch->Pending(); }, 5000))
            << "the mount reached the window through the event loop";
        if (!c.notice) {
            EXPECT_TRUE(rig.notifications.empty());
            continue;
        }
        ASSERT_EQ(rig.notifications.size(), 1u);
        EXPECT_EQ(rig.notifications[0], c.notice);

        rig.Form().NotificationClicked();
        EXPECT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
        if (c.title_shown) {
            EXPECT_TRUE(rig.Form().isVisible());
            EXPECT_EQ(Text(rig.W().DiskTitle->text()), c.title_shown);
            EXPECT_EQ(rig.Form().CurrentDriveRoot, rig.DiskDir());
            EXPECT_TRUE(opened.isEmpty());
        } else {
            EXPECT_FALSE(rig.Form().isVisible());
            EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.stored)});
        }
    }
}

// The check box is on by default and nothing is stored for it until the user turns it off;
// turned off it silences the next insertion at once and is remembered.
TEST_F(MainForm, AnnounceCheckBoxTakesEffectAtOnceAndIsStoredWhenOff) {
    rig.StartRun();
    MountWatcher watcher(rig.drives, [&](const Drive& d) { rig.Form().DriveMounted(d); });
    ASSERT_TRUE(rig.W().AnnounceDisks->isChecked());
    rig.W().AnnounceDisks->setChecked(false);
    const Drive stick = FakeDevice(kDriveRemovable, dkZip);
    rig.drives.drives = {stick};
    rig.drives.watch->Announce(stick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.drives.watch->Pending(); }, 5000));
    EXPECT_TRUE(rig.notifications.empty());
    rig.Form().close();
    EXPECT_EQ(StoredValue(rig.SettingsPath(), kDefaultsSection, "AnnounceDisks").value_or(""), "0");
    rig.StartRun();
    EXPECT_FALSE(rig.W().AnnounceDisks->isChecked());
}

// The compressed archive limit of the Options page: shown from [Defaults] (64 MiB when unset),
// used by the next catalogue at once, and stored at close only when it was changed.
TEST_F(MainForm, ArchiveLimitIsShownUsedAtOnceAndStoredWhenChanged) {
    rig.WriteDiskFile("Quenmar.lbl", "Packed\n");
    rig.WriteDiskFile("inner/One.txt", "1");
    ASSERT_EQ(std::system(("cd '" + rig.DiskDir() +
                           "' && tar -czf Pack.tar.gz -C inner One.txt && rm -r inner")
                              .c_str()),
              0);
    rig.StartRun();
    EXPECT_EQ(rig.W().ArchiveLimit->value(), kDefaultCompressedArchiveLimitMiB);
    rig.Form().close();
    EXPECT_FALSE(StoredValue(rig.SettingsPath(), kDefaultsSection, "CompressedArchiveLimit"));

    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    MainFormWidgets& w = rig.W();
    w.CatalogArch->setChecked(true);
    w.FilestoCat->SetItemIndex(int(FilesToCatalog::kFilesAndSubdirectories));
    w.ArchiveLimit->setValue(0);  // lists no compressed tar file
    w.BitBtn1->click();
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    std::vector<std::string> names;
    CatalogueReader catalogue = rig.Checker().Read();
    for (TableCursor f = catalogue.DiskFiles("Packed"); !f.Eof(); f.Next()) {
        names.push_back(f.File().filename);
    }
    catalogue.Close();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Pack.tar.gz"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "One.txt"), 0);
    rig.Form().close();
    EXPECT_EQ(StoredValue(rig.SettingsPath(), kDefaultsSection, "CompressedArchiveLimit"), "0");
    rig.StartRun();
    EXPECT_EQ(rig.W().ArchiveLimit->value(), 0);
}

// "Disk image..." takes an ISO image as the disk it holds: its label is the proposed title, and
// Preview catalogues its tree (an archive inside included) without the drive service.
TEST_F(MainForm, DiskImageIsChosenLikeADrive) {
    rig.WriteDiskFile("image/Docs/Notes.txt", "notes");
    rig.WriteDiskFile("image/one.txt", "1");
    const std::string image_dir = rig.DiskDir() + "image";
    ASSERT_EQ(std::system(("cd '" + image_dir +
                           "' && tar -cf Docs/in.tar one.txt && "
                           "genisoimage -quiet -R -J -V 'GUI IMAGE' -o ../disk.iso . 2>/dev/null")
                              .c_str()),
              0);
    rig.StartRun();
    rig.drives.drives = {};
    emit rig.Form().PopupMenu1()->aboutToShow();
    QAction* item = rig.Form().DriveMenu()->findChild<QAction*>(QStringLiteral("DiskImageItem"));
    ASSERT_NE(item, nullptr);
    rig.disk_image = "";  // cancelled: nothing chosen
    item->trigger();
    EXPECT_FALSE(rig.Form().isVisible());
    rig.disk_image = rig.DiskDir() + "disk.iso";
    item->trigger();
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    MainFormWidgets& w = rig.W();
    EXPECT_EQ(Text(w.DiskTitle->text()), "GUI IMAGE");
    w.FilestoCat->SetItemIndex(int(FilesToCatalog::kFilesAndSubdirectories));
    w.BitBtn1->click();
    ASSERT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front();
    std::vector<std::string> names;
    CatalogueReader catalogue = rig.Checker().Read();
    for (TableCursor f = catalogue.DiskFiles("GUI IMAGE"); !f.Eof(); f.Next()) {
        names.push_back(f.File().filename);
    }
    catalogue.Close();
    EXPECT_EQ(names, (std::vector<std::string>{"\\", "One.txt", "\\Docs", "In.tar", "One.txt",
                                               "Notes.txt"}));
    // Another file of the image is no drive of the service: a broken one says why.
    rig.WriteDiskFile("broken.iso", "not an image");
    rig.disk_image = rig.DiskDir() + "broken.iso";
    item->trigger();
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_NE(rig.messages.shown[0].find("not an ISO 9660 disk image"), std::string::npos);
}

// The program's icon exists at the theme's sizes, and the About box shows the one the program
// sets for its windows.
TEST_F(MainForm, ProgramIconAtEverySizeAndInTheAboutBox) {
    const QIcon icon = tray::ProgramIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0) << "drawn, not blank";
    }
    QApplication::setWindowIcon(icon);  // as the program does at its start
    TAboutBox box(QString(), [](const QString&) {});
    auto* place = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    ASSERT_NE(place, nullptr);
    EXPECT_FALSE(place->pixmap().isNull());
    EXPECT_EQ(place->pixmap().toImage().size(), QSize(32, 32));
    QApplication::setWindowIcon(QIcon());
}

TEST_F(MainForm, HideButtonAndWebAddress) {
    rig.StartRun();
    rig.ChooseDrive(FakeDevice(kDriveRemovable, dkZip));
    rig.W().CancelBtn->click();
    EXPECT_FALSE(rig.Form().isVisible());
    emit rig.W().StaticText3->linkActivated(QString());
    EXPECT_FALSE(rig.opened_address.empty());
    EXPECT_EQ(rig.opened_address.rfind("http", 0), 0u);
}

}  // namespace
}  // namespace zenolt::testing
