#pragma once
// The records of a label layout file (.qr2) as the reader gives them and the writer takes them.
// Their bytes (tags, fixed blocks with every field's offset, what follows each block) are in
// LayoutFormat.h. Lengths are in the unit in force at the record; text is UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace zenolt::labels {

enum LayoutTag : uint16_t {
    kTagLabel = 0,
    kTagExpr = 2,
    kTagSysData = 3,
    kTagShape = 4,
    kTagImage = 5,
    kTagDBImage = 6,
    kTagMemo = 7,
    kTagCalcField = 8,
    kTagDBText = 9,
    kTagFieldProperty = 10,
    kTagTable = 50,
    kTagQuery = 53,
    kTagRichText = 55,
    kTagDBRichText = 56,
    kTagLookupField = 57,
    kTagUserBlock = 58,
    kTagBand = 101,
    kTagPrinter = 102,
    kTagReserved = 254,
    kTagReport = 255,
    kTagEnd = 256,
    kTagDBRotateLabel = 503,
    kTagDBFileRectangle = 504,
};

constexpr uint16_t kVersion1026 = 1026;
constexpr uint16_t kVersion1027 = 1027;
constexpr uint16_t kVersion1028 = 1028;
constexpr uint16_t kDataSetByName = 0xFFFF;

enum class Alignment : uint8_t { kLeft = 0, kRight = 1, kCenter = 2 };
enum class BandType : uint8_t {
    kTitle,
    kPageHeader,
    kDetail,
    kPageFooter,
    kSummary,
    kGroupHeader,
    kGroupFooter,
    kSubDetail,
    kColumnHeader,
    kOverlay,
    kChild
};
enum class Units : uint8_t { kMM = 0, kInches = 1, kPixels = 2, kCharacters = 3, kNative = 4 };
enum class ShapeKind : uint8_t {
    kRectangle,
    kCircle,
    kVertLine,
    kHorLine,
    kTopAndBottom,
    kRightAndLeft
};
enum class SystemData : uint8_t {
    kTime,
    kDate,
    kDateTime,
    kPageNumber,
    kReportTitle,
    kDetailCount,
    kDetailNo
};
constexpr uint8_t kPaperCustom = 27;
constexpr uint8_t kOptionFirstPageHeader = 1;
constexpr uint8_t kOptionLastPageFooter = 2;

struct LayoutFont {
    int32_t color = 0;
    int16_t height = -13;
    uint8_t pitch = 0;
    int16_t size = 10;
    uint8_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strikeout
    uint8_t unused = 0;
    std::string name = "Arial";
    bool has_charset = false;
    uint8_t charset = 0;
};

struct LayoutFrame {
    int32_t color = 0;
    bool bottom = false, left = false, right = false, top = false;
    uint8_t style = 0;  // pen style
    int16_t width = 1;
};

struct ElementHeader {
    uint16_t band_num = 0;
    bool enabled = true;
    double top = 0, left = 0, width = 0, height = 0;  // in the unit in force at the record
    LayoutFrame frame;
    uint8_t locks[5] = {0, 0, 0, 0, 0};
    bool stretch_height_with_band = false;
    bool fix_bottom_position = false;
    int32_t tag = 0;
    int32_t group_id = 0;
    std::string hint;
};

// One element record; which fields mean something depends on the tag.
struct LayoutElement {
    uint16_t kind = kTagLabel;
    ElementHeader header;
    std::string name;
    LayoutFont font;  // not for shapes and pictures
    Alignment alignment = Alignment::kLeft;
    bool align_to_band = false, auto_size = false, auto_stretch = false;
    int32_t color = 0xFFFFFF;
    bool parent_font = false, word_wrap = false, transparent = true;
    uint16_t degree = 0;                         // 0, 2
    uint16_t master = 9999;                      // 2
    bool reset_after_print = false;              // 2
    std::string expression;                      // 2 (joined lines)
    std::string mask;                            // 2, 9, 503
    std::string text;                            // 0 caption, 3 text, 503/504 caption
    SystemData system_data = SystemData::kDate;  // 3
    // 4 shape
    int32_t brush_color = 0xFFFFFF;
    uint8_t brush_style = 0, pen_mode = 4, pen_style = 0;
    int32_t pen_color = 0;
    int16_t pen_width = 1;
    ShapeKind shape = ShapeKind::kRectangle;
    // 5, 6 pictures
    bool center = false, stretch = false;
    std::string file_name;  // 5
    bool embedded = false;  // 5: the picture travels in the file as a bitmap stream
    std::string picture;    // 5: embedded bitmap bytes ("BM" first)
    // 6, 9, 503, 504 data binding
    uint16_t data_set_ref = 0;
    std::string data_set_name;  // when data_set_ref is 0xFFFF
    std::string data_field;
    bool suppress_repeated = false, reprint_on_new_page = false, blank_if_zero = false,
         reprint_on_new_group = false;  // 9
    std::vector<std::string> lines;     // 7
    int32_t escapement = 0;             // 503
};

struct LayoutBand {
    uint16_t band_num = 0;
    bool align_to_bottom = false;
    bool special = false;  // with BandType 5 group, 7 sub-detail, 10 child
    BandType band_type = BandType::kDetail;
    uint8_t locks[5] = {0, 0, 0, 0, 0};
    int32_t color = 0xFFFFFF;
    bool enabled = true;
    uint16_t end_page_num = 0;
    bool force_new_column = false, force_new_page = false;
    LayoutFrame frame;
    double height = 0, width = 0;
    uint16_t child_band_num = 0;
    bool not_on_first_page = false;
    uint16_t start_page_num = 0, page_step = 0;
    std::string expression;  // print condition
    bool not_on_last_page = false;
    uint16_t parent_band_num = 0;
    std::string name;
    LayoutFont font;
    std::string hint;
    // group band
    std::string group_expression;
    uint16_t footer_band_num = 0, master_band_num = 0;
    // sub-detail band
    uint16_t data_set_ref = 0;
    std::string data_set_name;
    uint16_t header_band_num = 0;
    bool print_if_empty = false;
    uint8_t band_options = 0;
    // A special band of another type creates no band; the record is still kept.
    bool Creates() const {
        return !special || band_type == BandType::kGroupHeader ||
               band_type == BandType::kSubDetail || band_type == BandType::kChild;
    }
    bool IsGroup() const { return special && band_type == BandType::kGroupHeader; }
    bool IsSubDetail() const { return special && band_type == BandType::kSubDetail; }
};

struct LayoutReportSetup {
    uint16_t data_set_ref = 0;
    std::string data_set_name;
    LayoutFrame frame;
    uint8_t options = kOptionFirstPageHeader | kOptionLastPageFooter;
    double bottom_margin = 12.7, column_space = 0, left_margin = 12.7, length = 279.4,
           right_margin = 12.7, top_margin = 12.7, width = 215.9;
    uint16_t columns = 1;
    uint8_t orientation = 0;
    uint8_t paper_size = 1;  // Letter
    bool ruler = false;
    uint16_t copies = 1;
    bool duplex = false;
    uint8_t output_bin = 0;
    std::string title;
    bool show_progress = false, snap_to_grid = true;
    Units units = Units::kMM;
    int32_t zoom = 100;
    std::vector<std::string> description;
    LayoutFont font;
    std::string hint;
    std::string ignored;  // the pstr after the hint that nothing reads
};

// A record the model does not interpret: its payload after the tag (Len word included), as read.
struct LayoutRawRecord {
    std::string bytes;
};

struct LayoutRecord {
    uint16_t tag = kTagEnd;
    LayoutElement element;     // element tags
    LayoutBand band;           // 101
    LayoutReportSetup report;  // 255
    LayoutRawRecord raw;       // 8, 10, 50, 53, 57, 102, 254
    std::string user_block;    // 58
};

struct LayoutDocument {
    uint16_t version = kVersion1028;
    std::vector<LayoutRecord> records;
    bool has_end_tag = true;  // false when the file simply ended
};

bool IsElementTag(uint16_t tag);
bool IsRawTag(uint16_t tag);

}  // namespace zenolt::labels
