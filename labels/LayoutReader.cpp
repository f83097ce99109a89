#include "labels/LayoutReader.h"

#include <cstring>
#include <string>

#include "labels/Extended80.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

// Fixed block sizes of the element kinds and other records.
constexpr size_t kHeader1026 = 59;
constexpr size_t kHeaderCurrent = 69;
constexpr size_t kLabelBlock = 13;
constexpr size_t kExprBlock = 18;
constexpr size_t kSysDataBlock = 10;
constexpr size_t kShapeBlock = 14;
constexpr size_t kImageBlock = 3;
constexpr size_t kDBImageBlock = 4;
constexpr size_t kMemoBlock = 15;
constexpr size_t kDBTextBlock = 17;
constexpr size_t kRotateBlock = 1038;
constexpr size_t kFileRectBlock = 521;
constexpr size_t kBandBlock = 321;
constexpr size_t kGroupBlock = 262;
constexpr size_t kSubDetailBlock = 10;
constexpr size_t kReportBlock = 356;
constexpr size_t kCalcFieldBlock = 1029;
constexpr size_t kFieldPropertyBlock = 771;
constexpr size_t kTableBlock = 1542;
constexpr size_t kQueryBlock = 523;
constexpr size_t kLookupBlock = 1543;
constexpr size_t kPrinterBlock = 262;
constexpr size_t kReservedMax = 520;

struct ReadFailure {
    std::string what;
};

// A fixed block copied into a zero-filled buffer of its full size.
class Block {
public:
    explicit Block(size_t size) : bytes_(size, 0) {}
    uint8_t* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    uint8_t U8(size_t off) const { return bytes_[off]; }
    bool Bool(size_t off) const { return bytes_[off] != 0; }
    uint16_t Word(size_t off) const { return DecodeLE16(&bytes_[off]); }
    int16_t I16(size_t off) const { return int16_t(DecodeLE16(&bytes_[off])); }
    int32_t I32(size_t off) const { return int32_t(DecodeLE32(&bytes_[off])); }
    double Ext(size_t off) const { return DecodeExtended80(&bytes_[off]); }
    // pstr256: the length byte is trusted only up to the 255 bytes of room.
    std::string Pstr256(size_t off) const {
        const size_t n = bytes_[off];
        return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&bytes_[off + 1]), n));
    }
    LayoutFrame Frame(size_t color, size_t bottom, size_t left, size_t right, size_t top,
                      size_t style, size_t width) const {
        LayoutFrame f;
        f.color = I32(color);
        f.bottom = Bool(bottom);
        f.left = Bool(left);
        f.right = Bool(right);
        f.top = Bool(top);
        f.style = U8(style);
        f.width = I16(width);
        return f;
    }

private:
    std::vector<uint8_t> bytes_;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : in_(data, size) {}

    size_t position() const { return in_.position(); }
    bool AtEnd() const { return in_.AtEnd(); }

    uint16_t Word() {
        uint16_t v = 0;
        if (!in_.ReadLE16(&v)) Fail("the file ends inside a record");
        return v;
    }
    uint8_t Byte() {
        uint8_t v = 0;
        if (!in_.ReadU8(&v)) Fail("the file ends inside a record");
        return v;
    }
    std::string_view Bytes(size_t n) {
        std::string_view v;
        if (!in_.ReadBytes(n, &v)) Fail("the file ends inside a record");
        return v;
    }
    std::string Pstr() { return Cp1252ToUtf8(RawPstr()); }
    std::string_view RawPstr() { return Bytes(Byte()); }

    // Reads Len bytes into a zero-filled block of block_size; a Len past the block is refused.
    Block Fixed(size_t len, size_t block_size) {
        if (len > block_size) {
            Fail("Len " + std::to_string(len) + " is larger than the block of " +
                 std::to_string(block_size) + " bytes");
        }
        Block b(block_size);
        std::string_view bytes = Bytes(len);
        if (len) std::memcpy(b.data(), bytes.data(), len);
        return b;
    }
    Block LenFixed(size_t block_size) { return Fixed(Word(), block_size); }

    LayoutFont Font() {
        Block b = Fixed(12, 12);
        LayoutFont f;
        f.color = b.I32(0);
        f.height = b.I16(4);
        f.pitch = b.U8(6);
        f.size = b.I16(7);
        f.style = b.U8(9);
        f.unused = b.U8(10);
        const size_t n = b.U8(11);
        std::string_view name = Bytes(n);
        if (n > 0 && name.back() == '\0') {
            name.remove_suffix(1);
            f.has_charset = true;
            f.charset = Byte();
        }
        f.name = Cp1252ToUtf8(name);
        return f;
    }

    [[noreturn]] void Fail(const std::string& what) { throw ReadFailure{what}; }

private:
    ByteReader in_;
};

ElementHeader ReadHeader(Reader& r, uint16_t version) {
    const size_t len = version == kVersion1026 ? kHeader1026 : r.Word();
    Block b = r.Fixed(len, kHeaderCurrent);
    ElementHeader h;
    h.band_num = b.Word(0);
    h.enabled = b.Bool(2);
    h.top = b.Ext(3);
    h.left = b.Ext(13);
    h.width = b.Ext(23);
    h.height = b.Ext(33);
    h.frame = b.Frame(43, 47, 48, 50, 51, 49, 52);
    for (int i = 0; i < 5; ++i) h.locks[i] = b.U8(54 + i);
    h.stretch_height_with_band = b.Bool(59);
    h.fix_bottom_position = b.Bool(60);
    h.tag = b.I32(61);
    h.group_id = b.I32(65);
    h.hint = r.Pstr();
    return h;
}

// Element blocks (offset type field), after header, hint, name pstr and (text kinds) FontRecord:
//   0 label    13: 0 align, 1 AlignToBand, 2 AutoSize, 3 AutoStretch, 4 colour, 8 ParentFont,
//                  9 WordWrap, 10 Transparent, 11 word Degree; pstr Caption
//   2 expr     18: 0 align, 1 AlignToBand, 2 AutoSize, 3 AutoStretch, 4 colour, 8 word master,
//                  10 ResetAfterPrint, 11 ParentFont, 12 Transparent, 13 WordWrap, 14 word Degree,
//                  16 word line count (1 when the block is shorter); the lines; pstr Mask
//   3 sysdata  10: 0 align, 1 AlignToBand, 2 AutoSize, 3 colour, 7 Transparent, 8 enum Data,
//                  9 ParentFont; pstr Text
//   4 shape    14: 0 brush colour, 4 brush style, 5 pen colour, 9 pen mode, 10 pen style,
//                  11 int16 pen width, 13 enum shape
//   5 image     3: 0 AutoSize, 1 Center, 2 Stretch; pstr FileName ("\0name": int32 N + N bytes BMP)
//   6 dbimage   4: 0 Center, 1 Stretch, 2 word DataSetRef; pstr DataField; [pstr data set name]
//   7 memo     15: 0 align, 1 AlignToBand, 2 AutoSize, 3 AutoStretch, 4 colour, 8 Transparent,
//                  9 WordWrap, 10 ParentFont, 11 word line count; the lines
//   9 dbtext   17: 0 align, 1 AlignToBand, 2 AutoSize, 3 AutoStretch, 4 colour, 8 word DataSetRef,
//                  10 ParentFont, 11 Transparent, 12 WordWrap, 13 SuppressRepeatedValues,
//                  14 ReprintOnNewPage, 15 BlankIfZero, 16 ReprintOnNewGroup; pstr DataField;
//                  pstr Mask; [pstr data set name]
//   503 rotate 1038 (no Len): 0 int32 Escapement, 4 AlignToBand, 5 Transparent, 6 pstr256 Mask,
//                  262 word DataSetRef, 264 pstr256 DataField, 520 align, 521 AutoStretch,
//                  522 pstr256 Caption, 778 colour, 782 pstr256 data set name
//   504 files  521 (no Len): 0 align, 1 AlignToBand, 2 Transparent, 3 word DataSetRef,
//                  5 pstr256 Caption, 261 colour, 265 pstr256 data set name
LayoutElement ReadElement(Reader& r, uint16_t tag, uint16_t version) {
    // Len of the kind's own block comes right after the tag, before the header.
    size_t len = 0;
    if (tag != kTagDBRotateLabel && tag != kTagDBFileRectangle) len = r.Word();
    LayoutElement e;
    e.kind = tag;
    e.header = ReadHeader(r, version);
    e.name = r.Pstr();
    const bool has_font = tag != kTagShape && tag != kTagImage && tag != kTagDBImage;
    if (has_font) e.font = r.Font();
    auto alignment = [](uint8_t v) { return static_cast<Alignment>(v > 2 ? 0 : v); };
    switch (tag) {
        case kTagLabel: {
            Block b = r.Fixed(len, kLabelBlock);
            e.alignment = alignment(b.U8(0));
            e.align_to_band = b.Bool(1);
            e.auto_size = b.Bool(2);
            e.auto_stretch = b.Bool(3);
            e.color = b.I32(4);
            e.parent_font = b.Bool(8);
            e.word_wrap = b.Bool(9);
            e.transparent = b.Bool(10);
            e.degree = b.Word(11);
            e.text = r.Pstr();
            break;
        }
        case kTagExpr: {
            Block b = r.Fixed(len, kExprBlock);
            e.alignment = alignment(b.U8(0));
            e.align_to_band = b.Bool(1);
            e.auto_size = b.Bool(2);
            e.auto_stretch = b.Bool(3);
            e.color = b.I32(4);
            e.master = b.Word(8);
            e.reset_after_print = b.Bool(10);
            e.parent_font = b.Bool(11);
            e.transparent = b.Bool(12);
            e.word_wrap = b.Bool(13);
            e.degree = b.Word(14);
            const size_t lines = len < kExprBlock ? 1 : b.Word(16);
            for (size_t i = 0; i < lines; ++i) e.expression += r.Pstr();
            e.mask = r.Pstr();
            break;
        }
        case kTagSysData: {
            Block b = r.Fixed(len, kSysDataBlock);
            e.alignment = alignment(b.U8(0));
            e.align_to_band = b.Bool(1);
            e.auto_size = b.Bool(2);
            e.color = b.I32(3);
            e.transparent = b.Bool(7);
            e.system_data = static_cast<SystemData>(b.U8(8) > 6 ? 0 : b.U8(8));
            e.parent_font = b.Bool(9);
            e.text = r.Pstr();
            break;
        }
        case kTagShape: {
            Block b = r.Fixed(len, kShapeBlock);
            e.brush_color = b.I32(0);
            e.brush_style = b.U8(4);
            e.pen_color = b.I32(5);
            e.pen_mode = b.U8(9);
            e.pen_style = b.U8(10);
            e.pen_width = b.I16(11);
            e.shape = static_cast<ShapeKind>(b.U8(13) > 5 ? 0 : b.U8(13));
            break;
        }
        case kTagImage: {
            Block b = r.Fixed(len, kImageBlock);
            e.auto_size = b.Bool(0);
            e.center = b.Bool(1);
            e.stretch = b.Bool(2);
            std::string_view name = r.RawPstr();
            if (!name.empty() && name[0] == '\0') {
                e.embedded = true;
                e.file_name = Cp1252ToUtf8(name.substr(1));
                uint32_t n = r.Word();
                n |= uint32_t(r.Word()) << 16;
                if (int32_t(n) < 0) r.Fail("negative embedded picture size");
                e.picture = std::string(r.Bytes(n));
            } else {
                e.file_name = Cp1252ToUtf8(name);
            }
            break;
        }
        case kTagDBImage: {
            Block b = r.Fixed(len, kDBImageBlock);
            e.center = b.Bool(0);
            e.stretch = b.Bool(1);
            e.data_set_ref = b.Word(2);
            e.data_field = r.Pstr();
            if (e.data_set_ref == kDataSetByName) e.data_set_name = r.Pstr();
            break;
        }
        case kTagMemo: {
            Block b = r.Fixed(len, kMemoBlock);
            e.alignment = alignment(b.U8(0));
            e.align_to_band = b.Bool(1);
            e.auto_size = b.Bool(2);
            e.auto_stretch = b.Bool(3);
            e.color = b.I32(4);
            e.transparent = b.Bool(8);
            e.word_wrap = b.Bool(9);
            e.parent_font = b.Bool(10);
            const size_t lines = b.Word(11);
            for (size_t i = 0; i < lines; ++i) e.lines.push_back(r.Pstr());
            break;
        }
        case kTagDBText: {
            Block b = r.Fixed(len, kDBTextBlock);
            e.alignment = alignment(b.U8(0));
            e.align_to_band = b.Bool(1);
            e.auto_size = b.Bool(2);
            e.auto_stretch = b.Bool(3);
            e.color = b.I32(4);
            e.data_set_ref = b.Word(8);
            e.parent_font = b.Bool(10);
            e.transparent = b.Bool(11);
            e.word_wrap = b.Bool(12);
            e.suppress_repeated = b.Bool(13);
            e.reprint_on_new_page = b.Bool(14);
            e.blank_if_zero = b.Bool(15);
            e.reprint_on_new_group = b.Bool(16);
            e.data_field = r.Pstr();
            e.mask = r.Pstr();
            if (e.data_set_ref == kDataSetByName) e.data_set_name = r.Pstr();
            break;
        }
        case kTagDBRotateLabel: {
            Block b = r.Fixed(kRotateBlock, kRotateBlock);
            e.escapement = b.I32(0);
            e.align_to_band = b.Bool(4);
            e.transparent = b.Bool(5);
            e.mask = b.Pstr256(6);
            e.data_set_ref = b.Word(262);
            e.data_field = b.Pstr256(264);
            e.alignment = alignment(b.U8(520));
            e.auto_stretch = b.Bool(521);
            e.text = b.Pstr256(522);
            e.color = b.I32(778);
            e.data_set_name = b.Pstr256(782);
            break;
        }
        case kTagDBFileRectangle: {
            Block b = r.Fixed(kFileRectBlock, kFileRectBlock);
            e.alignment = alignment(b.U8(0));
            e.align_to_band = b.Bool(1);
            e.transparent = b.Bool(2);
            e.data_set_ref = b.Word(3);
            e.text = b.Pstr256(5);
            e.color = b.I32(261);
            e.data_set_name = b.Pstr256(265);
            break;
        }
        default:
            r.Fail("not an element tag");
    }
    return e;
}

// Band block of 321: 0 word BandNum, 2 AlignToBottom, 3 special, 4 enum BandType, 5..9 locks,
// 10 unused, 11 colour, 15 Enabled, 16 word EndPageNum, 18 ForceNewColumn, 19 ForceNewPage,
// 20 frame colour, 24..27 bottom/left/right/top, 28 pen style, 29 int16 frame width, 31 ext
// Height, 41 ext Width, 51 word child BandNum, 53 NotOnFirstPage, 54 word StartPageNum, 56 word
// PageStep, 58 unused, 60 pstr256 Expression, 316 NotOnLastPage, 317 word parent BandNum.
// Then pstr name, FontRecord, pstr hint; a group band: word Len2 + block (0 pstr256 expression,
// 256 word footer, 258 word master, 260 word N) + N pstr appended to the expression; a sub-detail
// band: word Len3 + block (0 word DataSetRef, 2 footer, 4 header, 6 master, 8 print-if-empty,
// 9 options) + pstr data set name when the reference is 0xFFFF.
LayoutBand ReadBand(Reader& r) {
    Block b = r.LenFixed(kBandBlock);
    LayoutBand band;
    band.band_num = b.Word(0);
    band.align_to_bottom = b.Bool(2);
    band.special = b.Bool(3);
    band.band_type = static_cast<BandType>(b.U8(4) > 10 ? 2 : b.U8(4));
    for (int i = 0; i < 5; ++i) band.locks[i] = b.U8(5 + i);
    band.color = b.I32(11);
    band.enabled = b.Bool(15);
    band.end_page_num = b.Word(16);
    band.force_new_column = b.Bool(18);
    band.force_new_page = b.Bool(19);
    band.frame = b.Frame(20, 24, 25, 26, 27, 28, 29);
    band.height = b.Ext(31);
    band.width = b.Ext(41);
    band.child_band_num = b.Word(51);
    band.not_on_first_page = b.Bool(53);
    band.start_page_num = b.Word(54);
    band.page_step = b.Word(56);
    band.expression = b.Pstr256(60);
    band.not_on_last_page = b.Bool(316);
    band.parent_band_num = b.Word(317);
    band.name = r.Pstr();
    band.font = r.Font();
    band.hint = r.Pstr();
    if (band.IsGroup()) {
        Block g = r.LenFixed(kGroupBlock);
        band.group_expression = g.Pstr256(0);
        band.footer_band_num = g.Word(256);
        band.master_band_num = g.Word(258);
        const size_t n = g.Word(260);
        for (size_t i = 0; i < n; ++i) band.group_expression += r.Pstr();
    } else if (band.IsSubDetail()) {
        Block s = r.LenFixed(kSubDetailBlock);
        band.data_set_ref = s.Word(0);
        band.footer_band_num = s.Word(2);
        band.header_band_num = s.Word(4);
        band.master_band_num = s.Word(6);
        band.print_if_empty = s.Bool(8);
        band.band_options = s.U8(9);
        if (band.data_set_ref == kDataSetByName) band.data_set_name = r.Pstr();
    }
    return band;
}

// Report block of 356: 0 word DataSetRef, 2 frame colour, 6..9 bottom/left/right/top, 10 pen
// style, 11 int16 frame width, 13 options, 14 ext bottom margin, 24 word columns, 26 ext column
// space, 36 ext left margin, 46 ext length, 56 orientation, 57 paper size, 58 ext right margin,
// 68 ruler, 69 ext top margin, 79 ext width, 89 word copies, 91 duplex, 92 output bin,
// 93 pstr256 title, 349 ShowProgress, 350 SnapToGrid, 351 enum units, 352 int32 zoom.
// Then [pstr data set name], word N + N pstr description, FontRecord, pstr hint, pstr ignored.
LayoutReportSetup ReadReport(Reader& r) {
    Block b = r.LenFixed(kReportBlock);
    LayoutReportSetup s;
    s.data_set_ref = b.Word(0);
    s.frame = b.Frame(2, 6, 7, 8, 9, 10, 11);
    s.options = b.U8(13);
    s.bottom_margin = b.Ext(14);
    s.columns = b.Word(24);
    s.column_space = b.Ext(26);
    s.left_margin = b.Ext(36);
    s.length = b.Ext(46);
    s.orientation = b.U8(56);
    s.paper_size = b.U8(57);
    s.right_margin = b.Ext(58);
    s.ruler = b.Bool(68);
    s.top_margin = b.Ext(69);
    s.width = b.Ext(79);
    s.copies = b.Word(89);
    s.duplex = b.Bool(91);
    s.output_bin = b.U8(92);
    s.title = b.Pstr256(93);
    s.show_progress = b.Bool(349);
    s.snap_to_grid = b.Bool(350);
    s.units = static_cast<Units>(b.U8(351) > 4 ? 0 : b.U8(351));
    s.zoom = b.I32(352);
    if (s.data_set_ref == kDataSetByName) s.data_set_name = r.Pstr();
    const size_t n = r.Word();
    for (size_t i = 0; i < n; ++i) s.description.push_back(r.Pstr());
    s.font = r.Font();
    s.hint = r.Pstr();
    s.ignored = r.Pstr();
    return s;
}

// Records kept as bytes: everything after the tag up to the record's end.
// Query (53): this reader takes its data set reference from the word at offset 514.
void ReadRaw(Reader& r, uint16_t tag) {
    const size_t len = r.Word();
    switch (tag) {
        case kTagCalcField:
            r.Fixed(len, kCalcFieldBlock);
            break;
        case kTagFieldProperty:
            r.Fixed(len, kFieldPropertyBlock);
            break;
        case kTagTable: {
            Block b = r.Fixed(len, kTableBlock);
            if (b.Word(1282) == kDataSetByName) r.RawPstr();
            break;
        }
        case kTagQuery: {
            Block b = r.Fixed(len, kQueryBlock);
            if (b.Word(514) == kDataSetByName) r.RawPstr();
            if (b.U8(kQueryBlock - 1) != 0) r.RawPstr();
            const size_t n = r.Word();
            for (size_t i = 0; i < n; ++i) r.RawPstr();
            break;
        }
        case kTagLookupField: {
            Block b = r.Fixed(len, kLookupBlock);
            if (b.Word(1029) == kDataSetByName) r.RawPstr();
            break;
        }
        case kTagPrinter:
            r.Fixed(len, kPrinterBlock);
            break;
        case kTagReserved:
            r.Fixed(len, kReservedMax);
            break;
        default:
            r.Fail("not a kept record");
    }
}

}  // namespace

bool IsElementTag(uint16_t tag) {
    switch (tag) {
        case kTagLabel:
        case kTagExpr:
        case kTagSysData:
        case kTagShape:
        case kTagImage:
        case kTagDBImage:
        case kTagMemo:
        case kTagDBText:
        case kTagDBRotateLabel:
        case kTagDBFileRectangle:
            return true;
        default:
            return false;
    }
}

bool IsRawTag(uint16_t tag) {
    switch (tag) {
        case kTagCalcField:
        case kTagFieldProperty:
        case kTagTable:
        case kTagQuery:
        case kTagLookupField:
        case kTagPrinter:
        case kTagReserved:
            return true;
        default:
            return false;
    }
}

Status ReadLayout(const uint8_t* data, size_t size, LayoutDocument* doc) {
    doc->records.clear();
    doc->has_end_tag = false;
    ByteReader head(data, size);
    uint16_t version = 0;
    if (!head.ReadLE16(&version) ||
        (version != kVersion1026 && version != kVersion1027 && version != kVersion1028)) {
        return Status::Corruption("not a layout file: bad version word");
    }
    doc->version = version;
    Reader r(data + 2, size - 2);
    uint16_t tag = 0;
    size_t tag_offset = 0;
    try {
        while (!r.AtEnd()) {
            tag_offset = r.position() + 2;
            tag = r.Word();
            if (tag == kTagEnd) {
                doc->has_end_tag = true;
                return Status::Ok();
            }
            LayoutRecord rec;
            rec.tag = tag;
            if (IsElementTag(tag)) {
                rec.element = ReadElement(r, tag, version);
            } else if (IsRawTag(tag)) {
                const size_t start = r.position();
                ReadRaw(r, tag);
                rec.raw.bytes.assign(reinterpret_cast<const char*>(data + 2 + start),
                                     r.position() - start);
            } else if (tag == kTagBand) {
                rec.band = ReadBand(r);
            } else if (tag == kTagReport) {
                rec.report = ReadReport(r);
            } else if (tag == kTagUserBlock) {
                rec.user_block = std::string(r.Bytes(r.Word()));
            } else if (tag == kTagRichText || tag == kTagDBRichText) {
                r.Fail("rich text records cannot be read");
            } else {
                r.Fail("unknown record");
            }
            doc->records.push_back(std::move(rec));
        }
    } catch (const ReadFailure& failure) {
        return Status::Corruption("layout record " + std::to_string(tag) + " at offset " +
                                  std::to_string(tag_offset) + ": " + failure.what);
    }
    return Status::Ok();
}

}  // namespace zenolt::labels
