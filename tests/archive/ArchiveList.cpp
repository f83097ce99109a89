// Lists an archive's entries one per line: name, size, packed date and time (hex), attribute
// and comment, separated by tabs; a message the reader shows goes to stderr as
// "caption: text". The kind comes from the name and the first bytes, as in the disk scan. Used
// by the tests (also under another user id) and the benchmark.
// Usage: archive_list [-q] FILE... (-q: print only the number of entries per file)

#include <cstdio>
#include <cstring>
#include <string>

#include "catalog/archive/ArchiveReader.h"
#include "platform/MessageService.h"

namespace {

class StderrMessages : public zenolt::MessageService {
public:
    void ShowMessage(const std::string& caption, const std::string& text,
                     zenolt::MessageKind) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    bool Confirm(const std::string&, const std::string&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
    StderrMessages messages;
    bool quiet = false;
    size_t total = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-q") == 0) {
            quiet = true;
            continue;
        }
        const std::string path = argv[i];
        const auto entries = zenolt::ReadAnyArchive(path, &messages);
        total += entries.size();
        if (quiet) continue;
        for (const zenolt::TArchiveObject& e : entries) {
            std::printf("%s\t%llu\t%08x\t%u\t%s\n", e.name.c_str(),
                        static_cast<unsigned long long>(e.size), e.datetime, unsigned(e.attr),
                        e.comment.c_str());
        }
    }
    if (quiet) std::printf("%zu\n", total);
    return 0;
}
