// The disk image as a file system: the label it proposes, the tree it gives, and what a damaged
// or foreign file does. (DiskScanTest compares a whole catalogued image with its source.)

#include "catalog/ImageFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/catalog/TempTree.h"

namespace zenolt {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An image of a small tree made by genisoimage with the given options.
std::string MakeImage(const TempTree& out, const std::string& options) {
    TempTree src;
    src.File("Docs/Read me.txt", "hello");
    src.File("top.tar", std::string(1024, '\0'));
    const std::string iso = out.Path("d.iso");
    const std::string command = "genisoimage -quiet -input-charset utf-8 " + options + " -o '" +
                                iso + "' '" + src.root() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return Slurp(iso);
}

std::vector<std::string> Names(FileSystem& fs, const std::string& dir) {
    FileSystem::Handle h = -1;
    std::vector<std::string> names;
    if (!fs.OpenDir(dir, &h).ok()) return names;
    std::vector<DirEntry> entries;
    EXPECT_TRUE(fs.ListDir(h, &entries).ok());
    fs.CloseDir(h);
    for (const DirEntry& e : entries) names.push_back(e.name);
    return names;
}

TEST(ImageFileSystemTest, LabelAndNamesByExtension) {
    struct Case {
        const char* options;
        const char* label;
        std::vector<std::string> root;  // as a mounted disk would list it
    } cases[] = {
        // Joliet keeps the label's case and characters; the primary one has capitals only.
        {"-J -V 'Caf\xC3\xA9 disk'", "Caf\xC3\xA9 disk", {"Docs", "top.tar"}},
        {"-R -V 'Plain'", "Plain", {"Docs", "top.tar"}},
        // Plain ISO 9660 names as recorded, version ";1" dropped (Linux mounts show them in
        // lower case; the stored records capitalise either way).
        {"-V 'OLD'", "OLD", {"DOCS", "TOP.TAR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TempTree out;
        const std::string bytes = MakeImage(out, c.options);
        MemoryByteSource source(bytes);
        EXPECT_EQ(ReadIsoVolumeLabel(source), c.label);
        std::unique_ptr<ImageFileSystem> fs = ImageFileSystem::Read(source, "d.iso");
        EXPECT_EQ(fs->volume_label(), c.label);
        EXPECT_EQ(Names(*fs, "/"), c.root);
        // Archive files are kept for the scan's readers; other files are never opened.
        EXPECT_NE(fs->OpenFile("/" + c.root[1]), nullptr);
        EXPECT_EQ(fs->OpenFile("/" + c.root[0]), nullptr);
    }
}

TEST(ImageFileSystemTest, ForeignAndDamagedFilesAreErrorsNeverCrashes) {
    TempTree out;
    const std::string bytes = MakeImage(out, "-R -J -V LABEL");
    const auto corruption = [](const std::string& image) {
        MemoryByteSource source(image);
        try {
            ImageFileSystem::Read(source, "d.iso");
        } catch (const ZenoltError& e) {
            return e.kind() == Status::Kind::kCorruption;
        }
        return false;
    };
    EXPECT_TRUE(corruption(""));
    EXPECT_TRUE(corruption(std::string(40000, 'x')));
    EXPECT_THROW(ImageFileSystem::Open(out.Path("missing.iso")), ZenoltError);
    // Every cut at a sector boundary: an error or a partial tree, under the sanitizers clean.
    for (size_t length = 0; length < bytes.size(); length += 2048) {
        MemoryByteSource source(std::string_view(bytes).substr(0, length));
        try {
            ImageFileSystem::Read(source, "d.iso");
        } catch (const ZenoltError&) {
        }
    }
}

}  // namespace
}  // namespace zenolt
