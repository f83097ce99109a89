/*
 * Turns a LayoutDocument into the bytes of a layout file. WriteLayout writes the version word,
 * then each record's tag word followed by its body, built by WriteElement, WriteBand or
 * WriteReport. It can also copy a record's kept bytes as they are. Everything goes through one
 * Writer, which appends little-endian words, length-prefixed Windows-1252 strings and fixed blocks
 * encoded from the LayoutFormat tables. Counts inside a fixed block are patched by offset after
 * the block is written, because the pieces they count follow it.
 */
#include "labels/LayoutWriter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "labels/LayoutFormat.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

namespace fmt = format;

class Writer {
public:
    void Word(uint16_t v) { PutLE16(&out_, v); }
    void Byte(uint8_t v) { out_.push_back(char(v)); }
    void Bytes(const std::string& b) { out_ += b; }
    // A pstr is one length byte and then up to 255 bytes; anything longer is cut, not split.
    void RawPstr(std::string bytes) {
        if (bytes.size() > 255) bytes.resize(255);
        Byte(uint8_t(bytes.size()));
        out_ += bytes;
    }
    void Pstr(const std::string& text) { RawPstr(Utf8ToCp1252(text)); }
    // A fixed block at its full size: the table's fields, zero elsewhere. Returns where it
    // starts, for the count words the caller sets.
    template <typename R>
    size_t Block(const fmt::BlockFormat<R>& format, const R& record) {
        const size_t at = out_.size();
        out_.resize(at + format.size, '\0');
        // The table fills its fields into the zeroed space, so bytes no field covers stay 0.
        fmt::EncodeBlock(format, record, reinterpret_cast<uint8_t*>(&out_[at]));
        return at;
    }
    template <typename R>
    size_t LenBlock(const fmt::BlockFormat<R>& format, const R& record) {
        // The Len word is the table's full block size and comes before the block itself.
        Word(format.size);
        return Block(format, record);
    }
    void SetWord(size_t at, uint16_t v) { EncodeLE16(reinterpret_cast<uint8_t*>(&out_[at]), v); }
    // Text longer than one pstr, as consecutive pstr pieces of up to 255 bytes.
    static std::vector<std::string> Pieces(const std::string& text) {
        const std::string bytes = Utf8ToCp1252(text);
        std::vector<std::string> pieces;
        // For example, 600 bytes give pieces of 255, 255 and 90; empty text gives no pieces.
        for (size_t i = 0; i < bytes.size(); i += 255) pieces.push_back(bytes.substr(i, 255));
        return pieces;
    }
    void Font(const LayoutFont& f) {
        Block(fmt::kFontBlock, f);
        std::string name = Utf8ToCp1252(f.name);
        // With a character set, the name has room for 254 bytes, because a 0 byte is added at the
        // end inside the pstr. The charset byte itself follows the pstr.
        const size_t room = f.has_charset ? 254 : 255;
        if (name.size() > room) name.resize(room);
        // A name ending in byte 0 would read as carrying a character set.
        while (!f.has_charset && !name.empty() && name.back() == '\0') name.pop_back();
        if (f.has_charset) name.push_back('\0');
        RawPstr(name);
        if (f.has_charset) Byte(f.charset);
    }
    std::string& out() { return out_; }

private:
    std::string out_;
};

void WriteHeader(Writer& w, const ElementHeader& h, uint16_t version) {
    if (version == kVersion1026) {
        const size_t at = w.Block(fmt::kHeaderBlock, h);
        // Version 1026 has no Len word, and its header is set to the fixed kHeader1026 length,
        // whatever the table's size.
        w.out().resize(at + fmt::kHeader1026);
    } else {
        w.LenBlock(fmt::kHeaderBlock, h);
    }
    w.Pstr(h.hint);
}

// The record after its tag; the pieces around the kind's block are listed in LayoutFormat.h.
void WriteElement(Writer& w, const LayoutElement& e, uint16_t version) {
    const fmt::ElementFormat* kind = fmt::FindElementFormat(e.kind);
    if (!kind) return;
    // Kinds whose table says so get a Len word holding their block's size before the header.
    if (kind->has_len) w.Word(kind->block.size);
    WriteHeader(w, e.header, version);
    w.Pstr(e.name);
    if (kind->has_font) w.Font(e.font);
    const size_t block = w.Block(kind->block, e);
    switch (e.kind) {
        case kTagLabel:
        case kTagSysData:
            w.Pstr(e.text);
            break;
        case kTagExpr: {
            const std::vector<std::string> lines = Writer::Pieces(e.expression);
            // The line count sits inside the block, which has already been written, so it is
            // patched in place. A 600-byte expression gives 3 lines.
            w.SetWord(block + fmt::kExprLineCount, uint16_t(lines.size()));
            for (const std::string& line : lines) w.RawPstr(line);
            w.Pstr(e.mask);
            break;
        }
        case kTagImage:
            if (e.embedded) {
                // The leading 0 byte marks the picture as embedded, so the name keeps at most 254
                // bytes. After it come a 32-bit little-endian size and the picture bytes.
                w.RawPstr(std::string(1, '\0') + Utf8ToCp1252(e.file_name));
                PutLE32(&w.out(), uint32_t(e.picture.size()));
                w.Bytes(e.picture);
            } else {
                std::string name = Utf8ToCp1252(e.file_name);
                // A leading byte 0 would read as an embedded picture.
                if (!name.empty() && name[0] == '\0') name.erase(0, 1);
                w.RawPstr(name);
            }
            break;
        case kTagDBImage:
            w.Pstr(e.data_field);
            if (e.data_set_ref == kDataSetByName) w.Pstr(e.data_set_name);
            break;
        case kTagMemo: {
            // The count is a 16-bit word, so lines after the 65535th are not written.
            const size_t lines = std::min<size_t>(e.lines.size(), 0xFFFF);
            w.SetWord(block + fmt::kMemoLineCount, uint16_t(lines));
            for (size_t i = 0; i < lines; ++i) w.Pstr(e.lines[i]);
            break;
        }
        case kTagDBText:
            w.Pstr(e.data_field);
            w.Pstr(e.mask);
            if (e.data_set_ref == kDataSetByName) w.Pstr(e.data_set_name);
            break;
        default:
            break;  // the block is the whole record
    }
}

void WriteBand(Writer& w, const LayoutBand& band) {
    w.LenBlock(fmt::kBandBlock, band);
    w.Pstr(band.name);
    w.Font(band.font);
    w.Pstr(band.hint);
    if (band.IsGroup()) {
        // The first 255 bytes in the block, the rest as extra pieces.
        const std::vector<std::string> pieces = Writer::Pieces(band.group_expression);
        const size_t block = w.LenBlock(fmt::kGroupBlock, band);
        // The count covers only the extra pieces. A 600-byte expression gives 3 pieces, a count of
        // 2, and two pstrs after the block.
        w.SetWord(block + fmt::kGroupPieceCount, uint16_t(pieces.empty() ? 0 : pieces.size() - 1));
        for (size_t i = 1; i < pieces.size(); ++i) w.RawPstr(pieces[i]);
    } else if (band.IsSubDetail()) {
        w.LenBlock(fmt::kSubDetailBlock, band);
        if (band.data_set_ref == kDataSetByName) w.Pstr(band.data_set_name);
    }
}

void WriteReport(Writer& w, const LayoutReportSetup& s) {
    w.LenBlock(fmt::kReportBlock, s);
    // The data set name is written only when the set is referred to by name; the same rule applies
    // to elements and sub-detail bands.
    if (s.data_set_ref == kDataSetByName) w.Pstr(s.data_set_name);
    const size_t n = std::min<size_t>(s.description.size(), 0xFFFF);
    // The description line count is a word written before the lines, capped at 65535.
    w.Word(uint16_t(n));
    for (size_t i = 0; i < n; ++i) w.Pstr(s.description[i]);
    w.Font(s.font);
    w.Pstr(s.hint);
    w.Pstr(s.ignored);
}

}  // namespace

std::string WriteLayout(const LayoutDocument& doc) {
    Writer w;
    w.Word(doc.version);
    for (const LayoutRecord& rec : doc.records) {
        w.Word(rec.tag);
        if (IsElementTag(rec.tag)) {
            WriteElement(w, rec.element, doc.version);
        } else if (IsRawTag(rec.tag)) {
            // Kept records go back exactly as read, with no Len or count added after the tag.
            w.Bytes(rec.raw.bytes);
        } else if (rec.tag == kTagBand) {
            WriteBand(w, rec.band);
        } else if (rec.tag == kTagReport) {
            WriteReport(w, rec.report);
        } else if (rec.tag == kTagUserBlock) {
            // A user block is a word with its length and then its bytes, both cut to 65535.
            w.Word(uint16_t(std::min<size_t>(rec.user_block.size(), 0xFFFF)));
            w.Bytes(rec.user_block.substr(0, 0xFFFF));
        }
    }
    // The end tag is written only when the document had one, so the written bytes match what was
    // read.
    if (doc.has_end_tag) w.Word(kTagEnd);
    return w.out();
}

}  // namespace zenolt::labels
