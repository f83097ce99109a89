// Feeds arbitrary bytes to the layout reader and the loader. A file that reads must write, read
// back and write again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "labels/LayoutReader.h"
#include "labels/LayoutWriter.h"
#include "labels/TLayoutLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zenolt::labels;
    LayoutDocument doc;
    if (ReadLayout(data, size, &doc).ok() || !doc.records.empty()) {
        const std::string once = WriteLayout(doc);
        LayoutDocument back;
        if (!ReadLayout(once, &back).ok()) abort();
        if (WriteLayout(back) != once) abort();
    }
    // The loader over the same bytes: pictures are looked for only where the name points, and
    // fuzz inputs never name an existing file in practice.
    TLabelReport report;
    TLayoutLoader loader;
    loader.Report = &report;
    loader.OnLoadReport = [](std::istream& s) {
        char b[16];
        s.read(b, sizeof b);
    };
    loader.LoadFromBlobField(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
