/*
 * Decodes a .qr2 file into a LayoutDocument. ReadLayout checks the version word, then reads tagged
 * records one at a time and sends each to ReadElement, ReadBand, ReadReport, ReadRaw or the
 * user-block read. Reader wraps ByteReader and throws ReadFailure on input that ends early or on a
 * Len too large for its block. ReadLayout catches it and returns a Corruption status naming the
 * tag and file offset. Fixed blocks are copied into stack Block buffers and decoded through the
 * tables of LayoutFormat.h.
 */
#include "labels/LayoutReader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "labels/LayoutFormat.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

namespace fmt = format;

// Thrown by Reader::Fail and caught in ReadLayout.
struct ReadFailure {
    std::string what;
};

// The largest fixed block of any record.
constexpr size_t kLargestBlock = std::max(
    {size_t(fmt::kRotateBlock.size), size_t(fmt::kFileRectBlock.size), size_t(fmt::kBandBlock.size),
     size_t(fmt::kReportBlock.size), fmt::kCalcFieldBlock, fmt::kFieldPropertyBlock,
     fmt::kTableBlock, fmt::kQueryBlock, fmt::kLookupBlock, fmt::kPrinterBlock, fmt::kReservedMax});

// A fixed block copied into a zero-filled buffer of its full size, on the stack: a layout has a
// few blocks per element, and only the block's own size is cleared.
class Block {
public:
    // Only the first size bytes are cleared and the rest of bytes_ stays uninitialized. Decode
    // therefore asserts that the table fits in size. U8 and Word do no check, so callers must pass
    // offsets inside the block.
    explicit Block(size_t size) : size_(size) {
        assert(size <= kLargestBlock);
        std::memset(bytes_, 0, size);
    }
    uint8_t* data() { return bytes_; }
    uint8_t U8(size_t off) const { return bytes_[off]; }
    uint16_t Word(size_t off) const { return DecodeLE16(bytes_ + off); }
    template <typename R>
    void Decode(const fmt::BlockFormat<R>& format, R* record) const {
        assert(format.size <= size_);
        fmt::DecodeBlock(format, bytes_, record);
    }

private:
    size_t size_;
    // The buffer is sized to the largest block (kLookupBlock, 1543 bytes), so any record's block
    // fits without a heap allocation.
    uint8_t bytes_[kLargestBlock];
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : in_(data, size) {}

    size_t position() const { return in_.position(); }
    bool AtEnd() const { return in_.AtEnd(); }

    // Word, Byte and Bytes throw on short input instead of returning a flag, so the record readers
    // below chain reads without any checks.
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
    // The length byte is read first and then that many bytes, with no text conversion. Callers use
    // this to skip pieces or to inspect raw bytes, such as a leading or trailing 0.
    std::string_view RawPstr() { return Bytes(Byte()); }

    // Reads Len bytes into a zero-filled block of block_size; a Len past the block is refused.
    Block Fixed(size_t len, size_t block_size) {
        // For example, kLabelBlock is 13 bytes: Len 20 fails here, while Len 5 copies 5 bytes and
        // leaves bytes 5 to 12 zero.
        if (len > block_size) {
            Fail("Len " + std::to_string(len) + " is larger than the block of " +
                 std::to_string(block_size) + " bytes");
        }
        Block b(block_size);
        std::string_view bytes = Bytes(len);
        // The guard skips memcpy for an empty view, whose data pointer may be null.
        if (len) std::memcpy(b.data(), bytes.data(), len);
        return b;
    }
    Block LenFixed(size_t block_size) { return Fixed(Word(), block_size); }
    // A Len word and the block it announces, decoded into record.
    template <typename R>
    Block LenFixed(const fmt::BlockFormat<R>& format, R* record) {
        Block b = LenFixed(format.size);
        b.Decode(format, record);
        return b;
    }

    LayoutFont Font() {
        LayoutFont f;
        // The font block has no Len word, so the full 11 bytes are always read.
        Fixed(fmt::kFontBlock.size, fmt::kFontBlock.size).Decode(fmt::kFontBlock, &f);
        std::string_view name = RawPstr();
        // For example, name bytes "Arial\0" give the name "Arial" and a charset taken from the
        // next byte.
        if (!name.empty() && name.back() == '\0') {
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
    // Version 1026 has no HL word. Reading 59 bytes leaves offsets 59 to 68 zero, so
    // stretch_height_with_band and fix_bottom_position read false and tag and group_id read 0. An
    // HL above 69 is refused by Fixed.
    const size_t len = version == kVersion1026 ? fmt::kHeader1026 : r.Word();
    ElementHeader h;
    r.Fixed(len, fmt::kHeaderBlock.size).Decode(fmt::kHeaderBlock, &h);
    h.hint = r.Pstr();
    return h;
}

// The record after its tag; the pieces around the kind's block are listed in LayoutFormat.h.
LayoutElement ReadElement(Reader& r, const fmt::ElementFormat& kind, uint16_t version) {
    // Len of the kind's own block comes right after the tag, before the header.
    const size_t len = kind.has_len ? r.Word() : kind.block.size;
    LayoutElement e;
    e.kind = kind.tag;
    e.header = ReadHeader(r, version);
    e.name = r.Pstr();
    if (kind.has_font) e.font = r.Font();
    // The kind's block comes after the header, the name and the optional font, even though its Len
    // was read before them.
    const Block b = r.Fixed(len, kind.block.size);
    b.Decode(kind.block, &e);
    switch (kind.tag) {
        case kTagLabel:
        case kTagSysData:
            e.text = r.Pstr();
            break;
        case kTagExpr: {
            // A block too short to reach the full 18 bytes may lack the count word, so one piece
            // is read. For example, Len 16 reads one pstr, while Len 18 with 3 at offset 16 reads
            // three pstrs and concatenates them.
            const size_t lines = len < kind.block.size ? 1 : b.Word(fmt::kExprLineCount);
            for (size_t i = 0; i < lines; ++i) e.expression += r.Pstr();
            e.mask = r.Pstr();
            break;
        }
        case kTagImage: {
            std::string_view name = r.RawPstr();
            if (!name.empty() && name[0] == '\0') {
                e.embedded = true;
                e.file_name = Cp1252ToUtf8(name.substr(1));
                // The size is two words, low word first, taken together as an int32. Words 0x0010
                // and 0x0000 give 16 bytes. A size past the remaining input fails in Bytes.
                uint32_t n = r.Word();
                n |= uint32_t(r.Word()) << 16;
                if (int32_t(n) < 0) r.Fail("negative embedded picture size");
                e.picture = std::string(r.Bytes(n));
            } else {
                e.file_name = Cp1252ToUtf8(name);
            }
            break;
        }
        case kTagDBImage:
            e.data_field = r.Pstr();
            // data_set_ref has already been decoded from the block, which must happen before this
            // test.
            if (e.data_set_ref == kDataSetByName) e.data_set_name = r.Pstr();
            break;
        case kTagMemo: {
            // With a short Len, the zero-filled count reads 0 and no lines are read.
            const size_t lines = b.Word(fmt::kMemoLineCount);
            for (size_t i = 0; i < lines; ++i) e.lines.push_back(r.Pstr());
            break;
        }
        case kTagDBText:
            e.data_field = r.Pstr();
            e.mask = r.Pstr();
            if (e.data_set_ref == kDataSetByName) e.data_set_name = r.Pstr();
            break;
        default:
            // This covers 503 and 504, whose block was read at its full size with no Len word.
            break;  // the block is the whole record
    }
    return e;
}

// The band block is decoded first because IsGroup and IsSubDetail depend on its fields. A second
// block is then decoded into the same band.
LayoutBand ReadBand(Reader& r) {
    LayoutBand band;
    r.LenFixed(fmt::kBandBlock, &band);
    band.name = r.Pstr();
    band.font = r.Font();
    band.hint = r.Pstr();
    if (band.IsGroup()) {
        const Block g = r.LenFixed(fmt::kGroupBlock, &band);
        const size_t n = g.Word(fmt::kGroupPieceCount);
        // The block holds the expression's first 255 bytes. Each further pstr piece is appended to
        // it, so the long expression is rebuilt in order.
        for (size_t i = 0; i < n; ++i) band.group_expression += r.Pstr();
    } else if (band.IsSubDetail()) {
        r.LenFixed(fmt::kSubDetailBlock, &band);
        if (band.data_set_ref == kDataSetByName) band.data_set_name = r.Pstr();
    }
    return band;
}

LayoutReportSetup ReadReport(Reader& r) {
    LayoutReportSetup s;
    r.LenFixed(fmt::kReportBlock, &s);
    // This pstr comes before the description count, so the test must follow the block decode.
    if (s.data_set_ref == kDataSetByName) s.data_set_name = r.Pstr();
    const size_t n = r.Word();
    for (size_t i = 0; i < n; ++i) s.description.push_back(r.Pstr());
    s.font = r.Font();
    s.hint = r.Pstr();
    // The text is kept so it can be written back, even though nothing uses it.
    s.ignored = r.Pstr();
    return s;
}

// Records kept as bytes: everything after the tag up to the record's end.
void ReadRaw(Reader& r, uint16_t tag) {
    const size_t len = r.Word();
    switch (tag) {
        case kTagCalcField:
            r.Fixed(len, fmt::kCalcFieldBlock);
            break;
        case kTagFieldProperty:
            r.Fixed(len, fmt::kFieldPropertyBlock);
            break;
        case kTagTable: {
            Block b = r.Fixed(len, fmt::kTableBlock);
            if (b.Word(fmt::kTableDataSetRef) == kDataSetByName) r.RawPstr();
            break;
        }
        case kTagQuery: {
            Block b = r.Fixed(len, fmt::kQueryBlock);
            if (b.Word(fmt::kQueryDataSetRef) == kDataSetByName) r.RawPstr();
            // The last byte is taken from the zero-filled block, so a Len shorter than 523 always
            // skips this optional pstr.
            if (b.U8(fmt::kQueryBlock - 1) != 0) r.RawPstr();
            const size_t n = r.Word();
            for (size_t i = 0; i < n; ++i) r.RawPstr();
            break;
        }
        case kTagLookupField: {
            Block b = r.Fixed(len, fmt::kLookupBlock);
            if (b.Word(fmt::kLookupDataSetRef) == kDataSetByName) r.RawPstr();
            break;
        }
        case kTagPrinter:
            r.Fixed(len, fmt::kPrinterBlock);
            break;
        case kTagReserved:
            r.Fixed(len, fmt::kReservedMax);
            break;
        default:
            // ReadLayout calls this only for tags that IsRawTag accepts.
            r.Fail("not a kept record");
    }
}

}  // namespace

bool IsElementTag(uint16_t tag) { return format::FindElementFormat(tag) != nullptr; }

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

// The document is cleared first. On failure, the records read before the bad one stay in doc.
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
            // Reader positions count from after the version word. The tag's file offset is
            // therefore position + 2: the first tag is at offset 2.
            tag_offset = r.position() + 2;
            tag = r.Word();
            // Any bytes after the end tag are ignored. A file that ends without the tag still
            // reads as Ok, with has_end_tag false.
            if (tag == kTagEnd) {
                doc->has_end_tag = true;
                return Status::Ok();
            }
            LayoutRecord rec;
            rec.tag = tag;
            if (const format::ElementFormat* kind = format::FindElementFormat(tag)) {
                rec.element = ReadElement(r, *kind, version);
            } else if (IsRawTag(tag)) {
                const size_t start = r.position();
                ReadRaw(r, tag);
                // The kept bytes run from just after the tag, including the Len word, to the
                // record's end. Adding 2 maps the reader position back into data.
                rec.raw.bytes.assign(reinterpret_cast<const char*>(data + 2 + start),
                                     r.position() - start);
            } else if (tag == kTagBand) {
                rec.band = ReadBand(r);
            } else if (tag == kTagReport) {
                rec.report = ReadReport(r);
            } else if (tag == kTagUserBlock) {
                // A Len word is followed by exactly Len bytes, with no fixed block and no limit.
                rec.user_block = std::string(r.Bytes(r.Word()));
            } else if (tag == kTagRichText || tag == kTagDBRichText) {
                r.Fail("rich text records cannot be read");
            } else {
                r.Fail("unknown record");
            }
            // A record is added only once it has been read in full, so a failing record is never
            // appended.
            doc->records.push_back(std::move(rec));
        }
    } catch (const ReadFailure& failure) {
        return Status::Corruption("layout record " + std::to_string(tag) + " at offset " +
                                  std::to_string(tag_offset) + ": " + failure.what);
    }
    return Status::Ok();
}

}  // namespace zenolt::labels
