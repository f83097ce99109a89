#pragma once
// One stored file of an archive as the disk scan catalogues it: DOS attribute bits, the packed
// DOS date and time, the uncompressed size, and name and comment cut to their limits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LocalTime.h"

namespace zenolt {

struct DosTime {
    int hour = 0;
    int minute = 0;
    int second = 0;  // even, 0..58
};

struct TArchiveObject {
    static constexpr size_t kNameLimit = 12;     // characters
    static constexpr size_t kCommentLimit = 40;  // characters

    uint8_t attr = 0;       // DOS attribute bits; 0 where the format stores none
    uint32_t datetime = 0;  // packed DOS date (high 16 bits) and time (low 16 bits), raw
    uint64_t size = 0;      // uncompressed size
    // UTF-8, at most kNameLimit characters; an entry of the later formats (LibArchiveReader.h)
    // keeps its whole path, up to kModernNameLimit bytes.
    std::string name;
    std::string comment;  // UTF-8, at most kCommentLimit characters

    // Builds an entry from the stored bytes: name and comment are taken up to the first NUL,
    // decoded (valid UTF-8 kept, anything else read as code page 437) and cut by characters.
    static TArchiveObject Make(uint8_t attr, uint32_t datetime, uint64_t size,
                               std::string_view raw_name, std::string_view raw_comment);

    // The date half decoded; an empty date when it is not a calendar date (an all-zero date,
    // month 13, 30 February ...). The scan stores such an entry with an empty date.
    CalendarDate Date() const { return DateOfDosDateTime(datetime); }
    // The time half decoded; empty for an impossible time of day (hour 24, minute 60 ...).
    std::optional<DosTime> Time() const;
};

// Text from an archive field: up to the first NUL, decoded to UTF-8, at most max_chars characters.
std::string ArchiveText(std::string_view raw, size_t max_chars);

}  // namespace zenolt
