#pragma once
// A small catalogue as the disk scan stores it: two disks in a box, one in a box only the disk
// names, one in none; folders, files, an archive with entries, a marked record.

#include <QApplication>

#include <string>
#include <vector>

#include "platform/MessageService.h"
#include "store/Catalogue.h"
#include "tests/support/CatalogueFixture.h"

namespace zenolt::browse {

inline FileRecord Folder(const std::string& disk, const std::string& parent,
                         const std::string& name) {
    FileRecord r;
    r.diskname = disk;
    r.filename = "\\" + name;
    r.type = "Sub";
    r.attr = 16;
    r.size.reset();
    r.subdirectory = parent;
    return r;
}

inline FileRecord File(const std::string& disk, const std::string& subdirectory,
                       const std::string& name, int64_t size, const std::string& comments = "") {
    FileRecord r;
    r.diskname = disk;
    r.filename = name;
    r.size = size;
    r.datetime = {2023, 4, 5};
    r.attr = 32;
    r.subdirectory = subdirectory;
    r.comments = comments;
    return r;
}

// Disk "Backup" (box "Shelf"): \, \Docs, \Docs\Old, files, Old.zip with two entries.
inline std::vector<FileRecord> BackupRecords() {
    const std::string d = "Backup";
    return {
        Folder(d, "\\", ""),
        File(d, "\\", "Readme.txt", 812),
        Folder(d, "\\", "Docs"),
        File(d, "\\DOCS\\", "Letter.odt", 20480),
        File(d, "\\DOCS\\", "Old.zip", 3 * 1024 * 1024),
        File(d, "\\", "Inner.txt", 100, "Archived within Old.zip "),
        File(d, "\\", "Photo.jpg", 2000, "Archived within Old.zip a comment"),
        Folder(d, "\\Docs\\", "Old"),
        File(d, "\\DOCS\\OLD\\", "Readme.txt", 812),
    };
}

// The one application object of the test program (widgets need it).
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "browse_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

class CatalogueWithDisks {
public:
    CatalogueWithDisks() {
        EnsureApplication();
        catalogue.SetDataDir(dir.data());
        CatalogueWriter w = catalogue.Write();
        w.AddBox("Shelf");
        w.AddBox("Empty box");
        Add(w, "Backup", "Shelf", 1, BackupRecords());
        Add(w, "Photos", "Shelf", 2,
            {File("Photos", "\\", "Readme.txt", 812), File("Photos", "\\", "Ärger.txt", 5)});
        Add(w, "Floppy", "", 0, {File("Floppy", "\\", "Game.exe", 70000)});
        Add(w, "Stray", "Attic", 1, {File("Stray", "\\", "Gone.txt", 1)});
        // A record marked by the quick search stays out of every view.
        TableCursor gone = w.FindFiles("Gone.txt");
        w.DeleteFile(gone.RecNo(), gone.File());
        w.Close();
    }

    static void Add(CatalogueWriter& w, const std::string& title, const std::string& box, int kind,
                    std::vector<FileRecord> records) {
        w.AddDisk(test_support::MakeDisk(title, box, "comment of " + title, 123456789, {2024, 1, 2},
                                         {2024, 1, 2}, "memo of " + title, kind));
        int64_t position = 0;
        for (FileRecord& r : records) {
            r.boxname = box;
            r.treeposition = ++position;
            w.AddFile(r);
        }
    }

    test_support::CatalogueDir dir;
    Catalogue catalogue;
};

class RecordingMessages : public MessageService {
public:
    bool answer = true;
    std::vector<std::string> questions, messages;
    void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
        messages.push_back(text);
    }
    bool Confirm(const std::string&, const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
};

}  // namespace zenolt::browse
