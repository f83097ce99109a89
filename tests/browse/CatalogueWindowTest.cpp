// The catalogue window's actions over a catalogue in a temporary directory, offscreen: opening
// disks and results, the find bar's streamed search, rename, move, delete, export, copy path,
// duplicates, and reading the catalogue again when another program changed it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "browse/CatalogueWindow.h"
#include "browse/DetailsPane.h"
#include "browse/DiskTreeModel.h"
#include "browse/FindResults.h"
#include "tests/browse/BrowseFixture.h"

namespace zenolt::browse {
namespace {

class AnsweringDialogs : public BrowseDialogs {
public:
    std::optional<std::string> text, file;
    std::optional<int> item;
    std::vector<std::string> items_offered;
    int item_shown_first = -1;

    bool AskText(const std::string&, const std::string&, std::string* t) override {
        if (text) *t = *text;
        return text.has_value();
    }
    bool ChooseItem(const std::string&, const std::string&, const std::vector<std::string>& items,
                    int* chosen) override {
        items_offered = items;
        item_shown_first = *chosen;
        if (item) *chosen = *item;
        return item.has_value();
    }
    bool AskSaveFile(const std::string&, const std::string&, std::string* path) override {
        if (file) *path = *file;
        return file.has_value();
    }
};

class CatalogueWindowTest : public ::testing::Test {
protected:
    CatalogueWindowTest() {
        services_.catalogue = &fixture_.catalogue;
        services_.messages = &messages_;
        services_.dialogs = &dialogs_;
        services_.label = [this](const std::string& title, bool preview) {
            labels_.push_back((preview ? "preview " : "print ") + title);
        };
        window_ = std::make_unique<CatalogueWindow>(services_);
    }

    std::vector<std::string> DiskTitles() {
        CatalogueReader r = fixture_.catalogue.Read();
        std::vector<std::string> titles;
        for (const DiskRow& d : r.Disks()) titles.push_back(d.diskname + "/" + d.boxname);
        r.Close();
        return titles;
    }
    void Select(const std::string& title) {
        window_->DiskView()->setCurrentIndex(window_->Disks()->IndexOfDisk(title));
    }
    // Types into the find bar and waits for the search to end.
    void Find(const QString& text) {
        QSignalSpy done(window_.get(), &CatalogueWindow::searchFinished);
        window_->FindEdit()->setText(text);
        ASSERT_TRUE(done.wait(5000));
    }

    CatalogueWithDisks fixture_;
    RecordingMessages messages_;
    AnsweringDialogs dialogs_;
    std::vector<std::string> labels_;
    CatalogueWindowServices services_;
    std::unique_ptr<CatalogueWindow> window_;
};

TEST_F(CatalogueWindowTest, SelectingADiskShowsItsRootAndDetailsWithoutHoldingTheLock) {
    Select("Backup");
    ASSERT_TRUE(window_->OpenContents());
    EXPECT_EQ(window_->OpenContents()->title(), "Backup");
    EXPECT_EQ(window_->Entries()->rowCount(), 2);  // Readme.txt, Docs
    EXPECT_EQ(window_->Details()->comment()->text(), "comment of Backup");
    EXPECT_EQ(window_->Details()->memo()->toPlainText(), "memo of Backup");
    EXPECT_EQ(window_->Details()->kind()->text(), "zip");
    EXPECT_EQ(window_->Details()->box()->text(), "Shelf");
    EXPECT_FALSE(fixture_.catalogue.IsOpen());
    // Entry counts come from a thread of their own, which ends when they are known.
    QTRY_VERIFY(window_->Disks()->CountsKnown());
    EXPECT_EQ(window_->Disks()->EntryCount("Backup"), 9u);
    // A writer gets in at once while the window shows the disk.
    Catalogue other(fixture_.dir.data());
    other.SetLockWait(std::chrono::milliseconds(0));
    EXPECT_NO_THROW(other.Write().Close());

    // Enter on a folder entry opens it.
    const QModelIndex docs = window_->Entries()->index(0, 0);
    emit window_->EntryView()->activated(docs);
    EXPECT_EQ(window_->Entries()->rowCount(), 3);
    EXPECT_EQ(window_->Folders()->FolderAt(window_->FolderView()->currentIndex()), 1);
}

TEST_F(CatalogueWindowTest, FindStreamsResultsAndAResultOpensItsFolder) {
    Find("readme");
    EXPECT_EQ(window_->Results()->rowCount(), 3);  // Backup twice, Photos once
    EXPECT_EQ(window_->Status()->text(), "3 found");
    Find("ärger");  // case folding beyond ASCII
    ASSERT_EQ(window_->Results()->rowCount(), 1);

    // Esc in the find bar clears it and the disk shows again.
    QTest::keyClick(window_->FindEdit(), Qt::Key_Escape);
    EXPECT_TRUE(window_->FindEdit()->text().isEmpty());
    EXPECT_EQ(window_->Results()->rowCount(), 0);

    Find("inner");
    ASSERT_EQ(window_->Results()->rowCount(), 1);
    const FoundHit hit = *window_->Results()->HitAt(window_->Results()->index(0, 0));
    EXPECT_TRUE(hit.archived);
    emit window_->ResultView()->activated(window_->Results()->index(0, 0));
    ASSERT_TRUE(window_->OpenContents());
    EXPECT_EQ(window_->SelectedDisk(), "Backup");
    const int entry = window_->SelectedEntry();
    ASSERT_GE(entry, 0);
    EXPECT_EQ(window_->OpenContents()->PathOf(entry), "\\Docs\\Old.zip\\Inner.txt");
    EXPECT_EQ(window_->Folders()->FolderAt(window_->FolderView()->currentIndex()), 1);

    // The scope follows the selection; a bad size says so instead of searching.
    window_->findChild<QComboBox*>("FindScope")->setCurrentIndex(2);
    Find("readme");
    EXPECT_EQ(window_->Results()->rowCount(), 2);
    // "No box" as the selected box: only the disks in none.
    window_->findChild<QComboBox*>("FindScope")->setCurrentIndex(1);
    window_->DiskView()->setCurrentIndex(window_->Disks()->index(3, 0));
    Find("e");
    ASSERT_EQ(window_->Results()->rowCount(), 1);
    EXPECT_EQ(window_->Results()->HitAt(window_->Results()->index(0, 0))->name, "Game.exe");
    window_->findChild<QLineEdit*>("MinSize")->setText("1x");
    EXPECT_THROW(window_->CurrentFindOptions(), ZenoltError);
}

TEST_F(CatalogueWindowTest, DiskActionsStoreAndTheTreeFollows) {
    Select("Photos");
    dialogs_.text.reset();  // cancelled: nothing changes
    window_->RenameDisk();
    dialogs_.text = "Pictures";
    window_->RenameDisk();
    EXPECT_EQ(window_->SelectedDisk(), "Pictures");
    dialogs_.text = "Backup";  // taken: the message says so, nothing changes
    window_->findChild<QAction*>("RenameDisk")->trigger();
    EXPECT_EQ(messages_.messages.size(), 1u);

    dialogs_.item = 0;  // "No box"
    window_->MoveDiskToBox();
    EXPECT_EQ(dialogs_.items_offered, (std::vector<std::string>{"No box", "Empty box", "Shelf"}));
    EXPECT_EQ(dialogs_.item_shown_first, 2);
    EXPECT_EQ(DiskTitles(),
              (std::vector<std::string>{"Backup/Shelf", "Floppy/", "Pictures/", "Stray/Attic"}));
    EXPECT_EQ(window_->SelectedDisk(), "Pictures");

    messages_.answer = false;
    window_->DeleteDisk();
    EXPECT_EQ(DiskTitles().size(), 4u);
    messages_.answer = true;
    QTest::keyClick(window_->DiskView(), Qt::Key_Delete);
    EXPECT_EQ(messages_.questions, (std::vector<std::string>{"Delete record?", "Delete record?"}));
    EXPECT_EQ(DiskTitles(), (std::vector<std::string>{"Backup/Shelf", "Floppy/", "Stray/Attic"}));
    EXPECT_FALSE(window_->Disks()->IndexOfDisk("Pictures").isValid());

    Select("Floppy");
    window_->PrintLabel(false);
    window_->PrintLabel(true);
    EXPECT_EQ(labels_, (std::vector<std::string>{"print Floppy", "preview Floppy"}));
}

TEST_F(CatalogueWindowTest, ExportCopyPathDuplicatesAndEntryDeletion) {
    Select("Backup");
    dialogs_.file = fixture_.dir.dir().File("backup.csv");
    window_->ExportDisk();
    std::ifstream in(*dialogs_.file);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "path,name,size,date,attributes,disk,box,archive\r");

    window_->SelectEntry(window_->OpenContents()->root().entries[0]);  // \Readme.txt
    window_->CopyPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "\\Readme.txt");
    window_->FindDuplicates();
    // The same name and size: the other copy on this disk and the one on Photos.
    ASSERT_EQ(window_->Results()->rowCount(), 2);
    EXPECT_EQ(window_->Results()->HitAt(window_->Results()->index(1, 0))->disk, "Photos");

    window_->SelectEntry(window_->OpenContents()->root().entries[0]);
    QTest::keyClick(window_->EntryView(), Qt::Key_Delete);
    EXPECT_EQ(messages_.questions, (std::vector<std::string>{"Delete record?"}));
    EXPECT_EQ(window_->OpenContents()->EntryCount(), 7u);
    QTRY_COMPARE(window_->Disks()->EntryCount("Backup"), std::optional<uint32_t>(8));
}

TEST_F(CatalogueWindowTest, ReadsAgainWhenAnotherProgramChangedTheCatalogue) {
    Select("Backup");
    {
        CatalogueWriter w = fixture_.catalogue.Write();
        CatalogueWithDisks::Add(w, "Later", "", 1, {File("Later", "\\", "New.txt", 1)});
        w.Close();
    }
    EXPECT_FALSE(window_->Disks()->IndexOfDisk("Later").isValid());
    window_->show();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(window_.get(), &activation);
    EXPECT_TRUE(window_->Disks()->IndexOfDisk("Later").isValid());
    EXPECT_EQ(window_->SelectedDisk(), "Backup");  // the selection stays
    QTRY_COMPARE(window_->Disks()->EntryCount("Later"), std::optional<uint32_t>(1));
}

}  // namespace
}  // namespace zenolt::browse

namespace zenolt::browse {
namespace {

// A finder that reports one hit named after its text, then walks on until cancelled.
class EndlessFinder : public EntryFinder {
public:
    std::atomic<int> cancelled{0};
    void Find(const FindOptions& options, const HitSink& sink,
              const std::atomic<bool>& cancel) override {
        FoundHit hit;
        hit.name = options.text;
        sink({hit});
        while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++cancelled;
    }
};

TEST(FindRunner, ANewSearchCancelsTheRunningOneAndDropsItsResults) {
    EnsureApplication();
    EndlessFinder finder;
    FindRunner runner(finder);
    QStringList found;
    std::vector<bool> finished;
    QObject::connect(&runner, &FindRunner::Found, [&](std::vector<FoundHit> hits) {
        for (const FoundHit& h : hits) found << QString::fromStdString(h.name);
    });
    QObject::connect(&runner, &FindRunner::Finished,
                     [&](bool cancelled, const QString&) { finished.push_back(cancelled); });
    FindOptions o;
    o.text = "first";
    runner.Start(o);
    o.text = "second";
    runner.Start(o);  // before the first's hit reached the window
    QTest::qWait(50);
    EXPECT_EQ(found, QStringList{"second"});
    EXPECT_TRUE(finished.empty());  // the first's end is dropped too; the second runs on
    EXPECT_TRUE(runner.Running());
    EXPECT_EQ(finder.cancelled.load(), 1);
    runner.Cancel();
    QTRY_COMPARE(finished.size(), size_t(1));
    EXPECT_TRUE(finished[0]);
    EXPECT_FALSE(runner.Running());
}

}  // namespace
}  // namespace zenolt::browse
