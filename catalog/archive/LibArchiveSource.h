#pragma once
// What both users of libarchive share (the archive reader and the disk-image file system): the
// bytes pulled from a ByteSource through callbacks, so a file, an entry kept in memory and a
// fuzzer's input are read by the same code; the handle's owner; and names read as UTF-8.

#include <archive.h>
#include <locale.h>

#include <cstdint>
#include <vector>

#include "platform/ByteSource.h"

namespace zenolt {

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

// libarchive converts names through the locale's character set: this thread reads them as
// UTF-8 while the guard lives, whatever the process's locale, and nothing else changes.
class Utf8Locale {
public:
    Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (locale_ != nullptr) previous_ = uselocale(locale_);
    }
    ~Utf8Locale() {
        if (locale_ == nullptr) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

struct SourceCursor {
    ByteSource* source;
    uint64_t pos = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
};

// Sets the callbacks (read, skip, seek) over cursor and opens the archive; libarchive's result.
int OpenFromSource(struct archive* a, SourceCursor* cursor);

}  // namespace zenolt
