#pragma once
// TIcoBmp: turns a 32 x 32, 16-colour icon into a 630-byte 16-colour bitmap file with an opaque
// background, because labels print bitmaps, not icons.
//
// One conversion:
//   1. the icon is written, by its own writer, to the working icon file (in memory);
//   2. the working icon file is read (IcoBmpReader.h); on failure the last error becomes
//      "Could not convert Icon to Bitmap", OnFail fires and the result is false;
//   3. the pixel data is built and the working bitmap file written (IcoBmpWriter.h); on failure
//      the last error becomes "General Executable Icon Conversion Failure", OnFail fires and the
//      result is false;
//   4. on success the bitmap receives the 630 bytes and the result is true.
// The working files live in memory: nothing is written beside the program. After a failed
// conversion they are kept (WorkingIconFile(), WorkingBitmapFile()) until the next one.
//
// Only an icon whose chosen image is 32 x 32 with 4 bits per pixel converts; a deeper or PNG image
// fails with "General Conversion Failure" inside the read, so with "Could not convert Icon to
// Bitmap" at the end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "icons/IcoBmpWriter.h"

namespace zenolt {

class TIcon;

class TIcoBmp {
public:
    using NotifyEvent = std::function<void(TIcoBmp* sender)>;

    TIcoBmp() = default;

    // The palette index given to transparent pixels; only the low four bits are used. The program
    // keeps 255 (index 15), which is also the default here.
    uint8_t TransparentColorMap() const { return transparent_color_map_; }
    void SetTransparentColorMap(uint8_t value) { transparent_color_map_ = value; }

    // Fired with the converter as sender each time a conversion fails.
    void SetOnFail(NotifyEvent handler) { on_fail_ = std::move(handler); }

    // Empty until a conversion fails; then the message of the last failure.
    const std::string& LastError() const { return last_error_; }

    // Converts icon (written by its own file writer first). On success *bitmap holds the 630-byte
    // bitmap file and the result is true; on failure *bitmap is unchanged.
    bool ConvertIcon(const TIcon& icon, std::string* bitmap);

    // The same conversion given the bytes of an icon file, for callers that hold a file
    // (the disk scan's --icon option, tests).
    bool ConvertIconBytes(std::string_view icon_file_bytes, std::string* bitmap630);

    // The working files of the last conversion; after a success both are empty.
    const std::string& WorkingIconFile() const { return working_icon_; }
    const std::string& WorkingBitmapFile() const { return working_bitmap_.bytes(); }

    // Tests put a failing working bitmap file here to reach the writer's errors; it keeps its
    // failure settings across conversions.
    void SetWorkingBitmapFileForTest(WorkingFile file) { working_bitmap_ = std::move(file); }

private:
    void Fail(const char* message);

    uint8_t transparent_color_map_ = 255;
    NotifyEvent on_fail_;
    std::string last_error_;
    std::string working_icon_;
    WorkingFile working_bitmap_;
};

}  // namespace zenolt
