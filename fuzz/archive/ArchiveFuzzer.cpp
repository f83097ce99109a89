// Feeds any bytes to the archive readers. The first byte chooses the kind (1..6), the rest is
// the archive. Every entry must come out within its limits and as valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "catalog/archive/ArchiveReader.h"
#include "platform/MessageService.h"
#include "platform/Text.h"

namespace {

class CountingMessages : public zenolt::MessageService {
public:
    void ShowMessage(const std::string&, const std::string&, zenolt::MessageKind) override {
        ++shown;
    }
    bool Confirm(const std::string&, const std::string&) override { return false; }
    int shown = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = 1 + data[0] % 6;
    zenolt::MemoryByteSource source(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    CountingMessages messages;
    std::vector<zenolt::TArchiveObject> list;
    zenolt::ReadArchiveFrom(source, kind, "fuzz.bin", &messages, &list);
    if (messages.shown > 1) std::abort();
    for (const zenolt::TArchiveObject& e : list) {
        if (zenolt::CountUtf8Chars(e.name) > zenolt::TArchiveObject::kNameLimit ||
            zenolt::CountUtf8Chars(e.comment) > zenolt::TArchiveObject::kCommentLimit ||
            !zenolt::IsValidUtf8(e.name) || !zenolt::IsValidUtf8(e.comment)) {
            std::abort();
        }
        (void)e.Date();
        (void)e.Time();
    }
    return 0;
}
