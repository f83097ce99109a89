// The quick search over a catalogue built through the store in a temporary directory: what a
// search text selects, the results window and its grid, edits and deletions stored from it, the
// catalogue's lock while the window waits, and rows read on demand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageService.h"
#include "search/FoundFilesModel.h"
#include "search/QtSearchDialogs.h"
#include "search/QuickSearch.h"
#include "search/SearchInput.h"
#include "search/TFastFindForm.h"
#include "store/Catalogue.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Stands in for the question that asks for the search text. An empty answer acts as a cancel by
// returning false. Each call is counted and its caption and prompt are kept, so tests can check
// what was asked.
class AnsweringInput : public SearchInput {
public:
    std::optional<std::string> answer;
    std::string caption;
    std::string prompt;
    int asked = 0;

    bool InputQuery(const std::string& c, const std::string& p, std::string* text) override {
        ++asked;
        caption = c;
        prompt = p;
        // The caller must hand over an empty field, so a search never starts from text left over
        // from an earlier one.
        EXPECT_EQ(*text, "");  // the text field starts empty
        if (!answer) {
            return false;
        }
        *text = *answer;
        return true;
    }
};

// Keeps every message shown and every question asked. Confirm answers with confirm_answer, so a
// test can say no to one question and yes to the next.
class RecordingMessages : public MessageService {
public:
    bool confirm_answer = true;
    std::vector<std::string> questions;
    std::vector<std::string> messages;

    void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
        messages.push_back(text);
    }
    bool Confirm(const std::string&, const std::string& text) override {
        questions.push_back(text);
        return confirm_answer;
    }
};

// The results window with its modal wait replaced by the test's look at it.
class InspectedForm : public TFastFindForm {
public:
    using TFastFindForm::TFastFindForm;
    // Runs while the window is visible, in place of a user working the grid.
    std::function<void(InspectedForm&)> while_shown;
    // Counts ShowModal calls, so tests can tell whether a search reached the window at all.
    int shown = 0;

    // Really shows and hides the window so the grid gets its geometry. It then reports Accepted as
    // if OK had been clicked.
    int ShowModal() override {
        ++shown;
        show();
        if (while_shown) {
            while_shown(*this);
        }
        hide();
        return QDialog::Accepted;
    }
};

FileRecord File(const std::string& disk, const std::string& box, const std::string& name,
                const std::string& subdirectory = "\\", int64_t position = 0) {
    FileRecord r;
    r.diskname = disk;
    r.boxname = box;
    r.filename = name;
    r.subdirectory = subdirectory;
    r.treeposition = position;
    r.indentlevel = 1;
    // Size grows with position, so records of the same name can still be told apart.
    r.size = 100 + position;
    r.datetime = DbfDate{2001, 2, 3};
    return r;
}

class QuickSearchTest : public ::testing::Test {
protected:
    // Qt allows one application object per process, so one is made for the whole suite and only if
    // none exists yet.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "search_test";
        // The arguments are static because QApplication keeps references to argc and argv for as
        // long as it lives.
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) {
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        root_ = temp_.path();
        // The built-in path parameter lives below XDG_DATA_HOME.
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
        data_dir_ = (root_ / "data").string() + "/";
        fs::create_directories(data_dir_);
        // The empty tables must exist before the module points at the folder, or the first Fill
        // would have no catalogue.
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data_dir_).ok());
        module_.SetPathParameter(data_dir_);
        // Limits how long the module waits for the catalogue's lock to 200 ms, so a lock left held
        // shows up quickly.
        module_.SetLockWait(std::chrono::milliseconds(200));
    }

    void TearDown() override { form_.reset(); }

    // Adds every record through one writer and closes it, so a test's searches start with no
    // writer open.
    static void Fill(TDataModule1& module, const std::vector<FileRecord>& files) {
        CatalogueWriter catalogue = module.Write();
        for (const FileRecord& f : files) {
            catalogue.AddFile(f);
        }
        catalogue.Close();
    }

    // Readme.txt is on two disks; Disk One's copy is stored first.
    void FillStandard() {
        // There are eight records on two disks. "\\Docs" is a directory entry and Guide.txt lies
        // below it in "\\DOCS\\", and "Read" begins three of the names.
        Fill(module_, {
                          File("Disk One", "Box A", "Readme.txt", "\\", 1),
                          File("Disk One", "Box A", "Reader.exe", "\\", 2),
                          File("Disk One", "Box A", "Myread.me", "\\", 3),
                          File("Disk One", "Box A", "\\Docs", "\\", 4),
                          File("Disk One", "Box A", "Guide.txt", "\\DOCS\\", 5),
                          File("Disk Two", "Box B", "Readme.txt", "\\", 1),
                          File("Disk Two", "Box B", "Quote\"d.txt", "\\", 2),
                          File("Disk Two", "Box B", "Zeta.txt", "\\", 3),
                      });
    }

    // Replaces any earlier window, so each search starts from a fresh form that form_ owns.
    InspectedForm& Form(TDataModule1& module) {
        form_ = std::make_unique<InspectedForm>(module, messages_);
        return *form_;
    }

    // Gives "name|disk" for each row the model has loaded so far. Rows not yet fetched are left
    // out.
    static Rows Shown(const FoundFilesModel& model) {
        Rows rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            rows.push_back(
                model.index(r, FoundFilesModel::kFileName).data().toString().toStdString() + "|" +
                model.index(r, FoundFilesModel::kDiskName).data().toString().toStdString());
        }
        return rows;
    }

    // Runs the search for text and returns the rows the window showed (all of them fetched).
    Rows Search(TDataModule1& module, const std::string& text, std::string* caption = nullptr) {
        InspectedForm& form = Form(module);
        Rows rows;
        form.while_shown = [&](InspectedForm& f) {
            // Keeps fetching until the model has no more, so the result holds every match and not
            // just the first batch.
            while (f.Model()->canFetchMore(QModelIndex())) {
                f.Model()->fetchMore(QModelIndex());
            }
            rows = Shown(*f.Model());
            if (caption) {
                *caption = f.windowTitle().toStdString();
            }
        };
        input_.answer = text;
        // Asks for the text through input_ and, on an answer, fills the form and shows it through
        // ShowModal.
        QuickSearch1Click(form, input_);
        EXPECT_EQ(form.shown, 1);
        // Once the search returns, no catalogue may be left open.
        EXPECT_FALSE(module.IsOpen());
        return rows;
    }

    test_support::TempDir temp_;
    fs::path root_;
    std::string data_dir_;
    TDataModule1 module_;
    AnsweringInput input_;
    RecordingMessages messages_;
    std::unique_ptr<InspectedForm> form_;
};

TEST_F(QuickSearchTest, TextSelectsNamesThatBeginWithItCaseSensitively) {
    FillStandard();
    struct Case {
        std::string text;
        Rows rows;
    } cases[] = {
        {"Read", {"Reader.exe|Disk One", "Readme.txt|Disk One", "Readme.txt|Disk Two"}},
        {"read", {}},
        {"\\Docs", {"\\Docs|Disk One"}},
        {"Myread.me", {"Myread.me|Disk One"}},
        {"Myread.me2", {}},
        // The empty text lists every record in FILENAME order ("\" sorts after the letters).
        {"",
         {"Guide.txt|Disk One", "Myread.me|Disk One", "Quote\"d.txt|Disk Two",
          "Reader.exe|Disk One", "Readme.txt|Disk One", "Readme.txt|Disk Two", "Zeta.txt|Disk Two",
          "\\Docs|Disk One"}},
        // Double quotes are matched as they are and never widen the selection.
        {"Quote\"", {"Quote\"d.txt|Disk Two"}},
        {"\"", {}},
        {"Zeta\" .OR. FILENAME = \"", {}},
        {"\" .OR. \"\" = \"", {}},
    };
    // Each case gets its own window from Search.
    for (const Case& c : cases) {
        SCOPED_TRACE("search text [" + c.text + "]");
        EXPECT_EQ(Search(module_, c.text), c.rows);
    }
    // These checks apply to the last question asked, and every case asks the same one.
    EXPECT_EQ(input_.caption, "Quick Search");
    EXPECT_EQ(input_.prompt, "Please enter portion of file name");
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(QuickSearchTest, CaptionIsTheTextExactlyAsTyped) {
    FillStandard();
    struct Case {
        std::string text;
        size_t rows;
    } cases[] = {{"Read", 3}, {"  Read  ", 0}, {"Read ", 0}, {" ", 0}, {"", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        std::string caption = "unset";
        // Spaces are kept as typed, so "Read " matches nothing: no stored name has a space after
        // Read.
        EXPECT_EQ(Search(module_, c.text, &caption).size(), c.rows);
        // The window title is the search text exactly, even when it is a blank or empty.
        EXPECT_EQ(caption, c.text);
    }
}

TEST_F(QuickSearchTest, CancelledQuestionDoesNothing) {
    FillStandard();
    InspectedForm& form = Form(module_);
    // An empty answer makes the question return false, like a cancelled dialog.
    input_.answer.reset();
    QuickSearch1Click(form, input_);
    EXPECT_EQ(input_.asked, 1);
    // After a cancel the question was asked once, no window appeared and the catalogue stays
    // closed.
    EXPECT_EQ(form.shown, 0);
    EXPECT_FALSE(module_.IsOpen());
}

TEST_F(QuickSearchTest, NoLockIsHeldWhileTheWindowWaits) {
    FillStandard();
    InspectedForm& form = Form(module_);
    bool writer_got_in = false;
    form.while_shown = [&](InspectedForm& f) {
        EXPECT_FALSE(module_.IsOpen());
        // The three "Read" names are already loaded while no lock is held.
        EXPECT_EQ(f.Model()->rowCount(), 3);
        TDataModule1 other;
        other.SetPathParameter(data_dir_);
        // With a zero wait, a lock still held by the search would leave this writer closed instead
        // of waiting.
        other.SetLockWait(std::chrono::milliseconds(0));
        CatalogueWriter writer = other.Write();
        writer_got_in = writer.IsOpen();
        writer.Close();
    };
    input_.answer = "Read";
    QuickSearch1Click(form, input_);
    EXPECT_TRUE(writer_got_in);
    // The results model is emptied once the window closes.
    EXPECT_EQ(form.Model()->rowCount(), 0);  // emptied once the window closed
    EXPECT_FALSE(module_.IsOpen());
}

TEST_F(QuickSearchTest, EditsAreStoredAndKeptAfterReopening) {
    FillStandard();
    InspectedForm& form = Form(module_);
    uint32_t recno = 0;
    form.while_shown = [&](InspectedForm& f) {
        FoundFilesModel& model = *f.Model();
        ASSERT_EQ(Shown(model),
                  (Rows{"Reader.exe|Disk One", "Readme.txt|Disk One", "Readme.txt|Disk Two"}));
        // Remembers the record number of the second row, Readme.txt on Disk One, to read it back
        // after the window closes.
        recno = model.RecNo(1);
        // One edit through the grid's own editor, the others through the model.
        const QModelIndex comment = model.index(1, FoundFilesModel::kComments);
        // The comment is typed into the grid's own line editor and committed with Return, as a
        // user would do it.
        f.DBGrid1->setCurrentIndex(comment);
        f.DBGrid1->edit(comment);
        auto* editor = f.DBGrid1->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText("Checked twice");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the delegate commits through a queued call
        EXPECT_EQ(comment.data().toString(), "Checked twice");

        // stored is what setData must return and shown is the text the cell must hold afterwards.
        struct Edit {
            int column;
            QString value;
            bool stored;
            QString shown;
        } edits[] = {
            {FoundFilesModel::kSize, "123456789012", true, "123456789012"},
            {FoundFilesModel::kSize, "12 kB", false, "123456789012"},
            {FoundFilesModel::kDateTime, "1999-12-31", true, "1999-12-31"},
            {FoundFilesModel::kDateTime, "1999-02-30", false, "1999-12-31"},
            {FoundFilesModel::kBoxName, "Shelf " + QString(40, 'x'), true,
             "Shelf " + QString(19, 'x')},  // cut to the 25-byte field
            {FoundFilesModel::kFileName, "Notes.txt", true, "Notes.txt"},
        };
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.value.toStdString());
            const QModelIndex cell = model.index(1, e.column);
            EXPECT_EQ(model.setData(cell, e.value), e.stored);
            // A refused value leaves the cell as it was. For example, the bad date 1999-02-30
            // keeps the earlier 1999-12-31.
            EXPECT_EQ(cell.data().toString(), e.shown);
            // Each stored edit opens and closes the catalogue itself, so nothing stays open
            // between edits.
            EXPECT_FALSE(module_.IsOpen());
        }
    };
    input_.answer = "Read";
    QuickSearch1Click(form, input_);
    EXPECT_EQ(messages_.messages.size(), 2u);  // the two refused values

    // The record is read back by its number in a new reader, after the window has closed.
    CatalogueReader catalogue = module_.Read();
    const std::optional<FileRecord> stored = catalogue.FileAt(recno);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->filename, "Notes.txt");
    EXPECT_EQ(stored->comments, "Checked twice");
    EXPECT_EQ(stored->size, 123456789012);
    EXPECT_EQ(stored->datetime, (DbfDate{1999, 12, 31}));
    EXPECT_EQ(stored->diskname, "Disk One");
    // CheckIndexes must not throw, so the indexes agree with the edited record.
    EXPECT_NO_THROW(catalogue.CheckIndexes());
    catalogue.Close();

    // The FILENAME index followed the renamed record.
    EXPECT_EQ(Search(module_, "Read"), (Rows{"Reader.exe|Disk One", "Readme.txt|Disk Two"}));
    EXPECT_EQ(Search(module_, "Notes"), (Rows{"Notes.txt|Disk One"}));
}

TEST_F(QuickSearchTest, DeletedRowLeavesAndDoesNotComeBack) {
    FillStandard();
    InspectedForm& form = Form(module_);
    uint32_t recno = 0;
    form.while_shown = [&](InspectedForm& f) {
        FoundFilesModel& model = *f.Model();
        // In name order, row 2 is Readme.txt on Disk Two.
        f.DBGrid1->setCurrentIndex(model.index(2, 0));  // Readme.txt on Disk Two
        recno = model.RecNo(2);

        // Ctrl+Delete in the grid asks; no keeps the row.
        messages_.confirm_answer = false;
        // Ctrl+Delete in the grid asks for confirmation. The answer no leaves all three rows.
        QTest::keyClick(f.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(messages_.questions.size(), 1u);
        EXPECT_EQ(model.rowCount(), 3);

        messages_.confirm_answer = true;
        // With yes the row leaves the model, and the current row moves to row 1, the new last row.
        f.DeleteCurrentRecord();
        EXPECT_EQ(Shown(model), (Rows{"Reader.exe|Disk One", "Readme.txt|Disk One"}));
        EXPECT_EQ(f.DBGrid1->currentIndex().row(), 1);
    };
    input_.answer = "Read";
    QuickSearch1Click(form, input_);
    // Each delete attempt asked once, giving two questions.
    EXPECT_EQ(messages_.questions, (std::vector<std::string>{"Delete record?", "Delete record?"}));

    EXPECT_EQ(Search(module_, "Read"), (Rows{"Reader.exe|Disk One", "Readme.txt|Disk One"}));
    // The empty text lists all records, and 8 minus the deleted one leaves 7.
    EXPECT_EQ(Search(module_, "").size(), 7u);
    CatalogueReader catalogue = module_.Read();
    bool deleted = false;
    // FileAt still finds the record, with its deleted flag set.
    ASSERT_TRUE(catalogue.FileAt(recno, &deleted));
    EXPECT_TRUE(deleted);  // marked, kept until a pack
    catalogue.Close();
}

TEST_F(QuickSearchTest, RecordChangedByAnotherProgramIsNotOverwritten) {
    FillStandard();
    InspectedForm& form = Form(module_);
    form.while_shown = [&](InspectedForm& f) {
        FoundFilesModel& model = *f.Model();
        // Another program removes Disk Two and packs: record numbers move.
        TDataModule1 other;
        other.SetPathParameter(data_dir_);
        // DeleteDisk removes Disk Two's records while the window still shows row 2 from before.
        other.DeleteDisk("Disk Two");

        // The edit of a row whose record has changed underneath is refused and stores nothing.
        EXPECT_FALSE(model.setData(model.index(2, FoundFilesModel::kComments), "Lost?"));
        messages_.confirm_answer = true;
        // The delete is refused too, and the row stays in the model.
        EXPECT_FALSE(model.DeleteRow(2));
        EXPECT_EQ(model.rowCount(), 3);
    };
    input_.answer = "Read";
    QuickSearch1Click(form, input_);
    // One message each for the refused edit and the refused delete.
    EXPECT_EQ(messages_.messages.size(), 2u);
    EXPECT_EQ(Search(module_, ""),
              (Rows{"Guide.txt|Disk One", "Myread.me|Disk One", "Reader.exe|Disk One",
                    "Readme.txt|Disk One", "\\Docs|Disk One"}));
    CatalogueReader catalogue = module_.Read();
    // Every remaining record is walked to show that no comment was written anywhere.
    for (TableCursor files = catalogue.AllFiles(); !files.Eof(); files.Next()) {
        EXPECT_EQ(files.File().comments, "");
    }
    catalogue.Close();
}

TEST_F(QuickSearchTest, RowsAreReadOnDemandInOrder) {
    // 40 records over 4 disks, many of one name or one key, stored in an order unlike the name
    // order.
    std::vector<FileRecord> files;
    Rows expected;
    for (int disk = 0; disk < 4; ++disk) {
        for (int i = 0; i < 10; ++i) {
            // Names longer than the FILENAME key that differ only past it share one key.
            const std::string name = i % 3 == 0   ? "Same.txt"
                                     : i % 3 == 1 ? std::string(60, 'L') + std::to_string(9 - i)
                                                  : "File" + std::to_string(9 - i);
            files.push_back(File("Disk " + std::to_string(disk), "Box", name, "\\", i + 1));
        }
    }
    Fill(module_, files);
    std::vector<std::pair<std::string, int>> sorted;
    for (size_t i = 0; i < files.size(); ++i) {
        sorted.emplace_back(files[i].filename, int(i));
    }
    // The pairs sort by name and then by storage index, so equal names are expected in the order
    // they were stored: disk 0 first.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [name, i] : sorted) {
        expected.push_back(name + "|" + files[size_t(i)].diskname);
    }

    // Batch 100 is larger than the 40 records, so everything loads on the first read.
    for (int batch : {1, 3, 7, 40, 100}) {
        SCOPED_TRACE(batch);
        InspectedForm& form = Form(module_);
        form.Model()->SetBatchSize(batch);
        Rows rows;
        int fetches = 0;
        form.while_shown = [&](InspectedForm& f) {
            // Showing the window loads the first batch, or all 40 if the batch is larger.
            EXPECT_EQ(f.Model()->rowCount(), std::min(batch, 40));
            while (f.Model()->canFetchMore(QModelIndex())) {
                f.Model()->fetchMore(QModelIndex());
                ++fetches;
                // No fetch may leave the catalogue open between batches.
                EXPECT_FALSE(module_.IsOpen());
            }
            rows = Shown(*f.Model());
        };
        input_.answer = "";
        QuickSearch1Click(form, input_);
        EXPECT_EQ(rows, expected);
        // For batch 7 the bound is 40 / 7 + 1 = 6. The first 7 rows load on show, and five fetches
        // cover the other 33, leaving one to spare.
        EXPECT_LE(fetches, 40 / batch + 1);
    }

    // A row deleted by someone else between two batches neither stops nor repeats the walk.
    InspectedForm& form = Form(module_);
    form.Model()->SetBatchSize(5);
    Rows rows;
    form.while_shown = [&](InspectedForm& f) {
        // The record number of the fifth row, the last one of the first five-row batch.
        const uint32_t last = f.Model()->RecNo(4);
        TDataModule1 other;
        other.SetPathParameter(data_dir_);
        CatalogueWriter writer = other.Write();
        const std::optional<FileRecord> shown = writer.FileAt(last);
        ASSERT_TRUE(shown);
        // Another writer deletes that record before the next batch is fetched.
        ASSERT_TRUE(writer.DeleteFile(last, *shown));
        writer.Close();
        while (f.Model()->canFetchMore(QModelIndex())) {
            f.Model()->fetchMore(QModelIndex());
        }
        rows = Shown(*f.Model());
    };
    input_.answer = "";
    QuickSearch1Click(form, input_);
    EXPECT_EQ(rows, expected);  // the deleted row was already shown; none is lost or repeated
}

TEST_F(QuickSearchTest, SearchBeforeAnyDriveSelectionUsesTheBuiltInPath) {
    // The built-in catalogue and a non-default "Install" directory with a catalogue of its own.
    const std::string built_in = TDataModule1::BuiltInDataDir();
    // The built-in folder lies below the XDG_DATA_HOME set in SetUp.
    ASSERT_EQ(built_in, (root_ / "xdg" / "Brennick" / "data").string() + "/");
    fs::create_directories(built_in);
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(built_in).ok());
    // The standard records go to data_dir_, not to the built-in folder.
    FillStandard();  // into the install directory's catalogue (data_dir_)

    // This module was never given a path parameter, so both Fill and Search use the built-in
    // folder.
    TDataModule1 fresh;  // as at start-up, before any drive selection
    Fill(fresh, {File("Built In", "Box", "Readme.first")});
    // Only the built-in record is found, so the search never read data_dir_.
    EXPECT_EQ(Search(fresh, "Read"), (Rows{"Readme.first|Built In"}));
    EXPECT_EQ(fresh.DataDir(), built_in);
}

TEST_F(QuickSearchTest, MissingCatalogueStopsBeforeTheWindow) {
    TDataModule1 module;
    module.SetPathParameter((root_ / "nowhere").string() + "/");
    int recoveries = 0;
    // The recovery callback is offered the missing catalogue and declines by returning false.
    module.SetRecoveryCallback([&](std::string*) {
        ++recoveries;
        return false;
    });
    InspectedForm& form = Form(module);
    input_.answer = "Read";
    // With no catalogue and no recovery, the click throws before any window is shown, and it asks
    // the callback once.
    EXPECT_THROW(QuickSearch1Click(form, input_), ZenoltError);
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(form.shown, 0);
    EXPECT_FALSE(module.IsOpen());
}

// A message naming a long data folder (the lock message) wraps after a "/", never in the middle
// of a folder's name.
TEST_F(QuickSearchTest, LongPathInAMessageWrapsAtSeparators) {
    const std::string text =
        "The catalogue is in use by another Zenolt command (/home/somebody/.local/share/"
        "Brennick/catalogues-of-the-household/removable-disks-and-sticks/data/)";
    QtSearchDialogs dialogs;
    std::vector<QString> pieces;
    // A zero timer fires once the message box's modal loop is running, so the lambda can inspect
    // the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QString shown = label->text();
        // Lays the label's text out in the label's font at the label's width to find where Qt
        // breaks the lines.
        QTextLayout layout(shown, label->font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            pieces.push_back(shown.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // Accepting the box ends its modal loop, so ShowMessage returns.
        box->accept();
    });
    dialogs.ShowMessage("Zenolt", text, MessageKind::kError);
    ASSERT_GE(pieces.size(), 2u) << "the message is longer than a line";
    QString joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        QString piece = pieces[i];
        // Zero-width space and word joiner are removed, so only the visible text is compared.
        piece.remove(QChar(0x200B));
        piece.remove(QChar(0x2060));
        joined += piece;
        if (i + 1 == pieces.size()) break;
        // Every line but the last must end in a space or a slash.
        const QChar last = piece.trimmed().back();
        EXPECT_TRUE(piece.endsWith(QLatin1Char(' ')) || last == QLatin1Char('/'))
            << "line " << i << " ends in a name: " << piece.toStdString();
    }
    // Joined back together, the visible text must equal the message as given.
    EXPECT_EQ(joined.toStdString(), text) << "the text itself is unchanged";
}

TEST_F(QuickSearchTest, ResultsWindowLayout) {
    FillStandard();
    TFastFindForm form(module_, messages_);
    EXPECT_GE(form.width(), TFastFindForm::kClientWidth);
    EXPECT_GE(form.height(), TFastFindForm::kClientHeight);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());  // fixed size
    EXPECT_GE(form.Panel1->width(), TFastFindForm::kPanelWidth);
    // The '&' that marks the keyboard shortcut is removed before comparing.
    EXPECT_EQ(form.BitBtn1->text().remove('&'), "OK");

    const char* titles[] = {"FILENAME", "DISKNAME", "BOXNAME", "SUBDIRECTO",
                            "SIZE",     "DATETIME", "COMMENTS"};
    ASSERT_EQ(form.Model()->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(form.Model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    }

    // The real modal wait ends with OK.
    QTimer::singleShot(0, &form, [&form] { form.BitBtn1->click(); });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    // After OK the window is hidden.
    EXPECT_FALSE(form.isVisible());
}

// The columns take the width of what they show, within the window: SIZE (right-aligned) and
// DATETIME are always whole and in view; when the texts are too wide for the window the widest
// columns give way, never the short ones.
TEST_F(QuickSearchTest, ResultColumnsFitTheirContentsWithinTheWindow) {
    struct Case {
        const char* what;
        std::vector<FileRecord> files;
        bool all_whole;  // every column as wide as its widest text
    };
    // The wide record fills its text fields, with a 50-byte subdirectory among them.
    FileRecord wide = File("A disk title of 25 bytes", "A box name of 25 bytes ok", "Long.txt",
                           "\\A\\DIRECTORY\\THAT\\IS\\FIFTY\\BYTES\\LONG\\FOR\\THE\\TEST\\");
    wide.filename = "A file name much longer than the window is wide, as names on disks are.txt";
    wide.comments = "A comment filling its forty-byte field..";
    wide.size = 1234567890123;
    const Case cases[] = {
        {"short texts", {File("Disk One", "Box A", "Readme.txt", "\\", 1)}, true},
        {"texts wider than the window", {File("Disk One", "Box A", "Readme.txt"), wide}, false},
    };
    std::vector<std::unique_ptr<TDataModule1>> modules;  // outlive the window using them
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, case0 and then case1, with a catalogue of its own.
        const std::string dir = (root_ / ("case" + std::to_string(modules.size()))).string() + "/";
        fs::create_directories(dir);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(dir).ok());
        TDataModule1& module = *modules.emplace_back(std::make_unique<TDataModule1>());
        module.SetPathParameter(dir);
        Fill(module, c.files);
        InspectedForm& form = Form(module);
        form.while_shown = [&](InspectedForm& f) {
            QTableView* grid = f.DBGrid1;
            QHeaderView* header = grid->horizontalHeader();
            // The viewport width is the room every column together must fit in.
            const int view = grid->viewport()->width();
            int total = 0;
            for (int col = 0; col < FoundFilesModel::kColumnCount; ++col) {
                total += grid->columnWidth(col);
                // A column needs the larger of its widest cell text and its title.
                const int needed =
                    std::max(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(col),
                             header->sectionSizeHint(col));
                // Every column is held to its full text only when the texts are short. Otherwise
                // SIZE and DATETIME still are.
                if (c.all_whole || col == FoundFilesModel::kSize ||
                    col == FoundFilesModel::kDateTime) {
                    EXPECT_GE(grid->columnWidth(col), needed) << "column " << col;
                }
                // Even a column that gives way stays at least as wide as its title.
                EXPECT_GE(grid->columnWidth(col), header->sectionSizeHint(col))
                    << "column " << col << " shows its title";
            }
            EXPECT_LE(total, view) << "no column off-view";
            // A scroll bar maximum of zero means no horizontal scrolling is possible.
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
            const int size_end = header->sectionViewportPosition(FoundFilesModel::kSize) +
                                 header->sectionSize(FoundFilesModel::kSize);
            EXPECT_LE(size_end, view) << "SIZE in view";
            const QModelIndex size = f.Model()->index(0, FoundFilesModel::kSize);
            // SIZE is right-aligned in its cells and in its header alike.
            EXPECT_TRUE(Qt::Alignment(size.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
            EXPECT_TRUE(Qt::Alignment(f.Model()
                                          ->headerData(FoundFilesModel::kSize, Qt::Horizontal,
                                                       Qt::TextAlignmentRole)
                                          .toInt()) &
                        Qt::AlignRight);
        };
        input_.answer = "";
        QuickSearch1Click(form, input_);
        EXPECT_EQ(form.shown, 1);
    }
}

}  // namespace
}  // namespace zenolt
