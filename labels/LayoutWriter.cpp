#include "labels/LayoutWriter.h"

#include <algorithm>
#include <cstring>

#include "labels/Extended80.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

class Block {
public:
    explicit Block(size_t size) : bytes_(size, '\0') {}
    void U8(size_t off, uint8_t v) { bytes_[off] = char(v); }
    void Bool(size_t off, bool v) { bytes_[off] = v ? 1 : 0; }
    void Word(size_t off, uint16_t v) { EncodeLE16(p(off), v); }
    void I16(size_t off, int16_t v) { EncodeLE16(p(off), uint16_t(v)); }
    void I32(size_t off, int32_t v) { EncodeLE32(p(off), uint32_t(v)); }
    void Ext(size_t off, double v) { EncodeExtended80(p(off), v); }
    void Pstr256(size_t off, const std::string& text) { RawPstr256(off, Utf8ToCp1252(text)); }
    void RawPstr256(size_t off, std::string bytes) {
        if (bytes.size() > 255) bytes.resize(255);
        bytes_[off] = char(bytes.size());
        std::memcpy(&bytes_[off + 1], bytes.data(), bytes.size());
    }
    void Frame(const LayoutFrame& f, size_t color, size_t bottom, size_t left, size_t right,
               size_t top, size_t style, size_t width) {
        I32(color, f.color);
        Bool(bottom, f.bottom);
        Bool(left, f.left);
        Bool(right, f.right);
        Bool(top, f.top);
        U8(style, f.style);
        I16(width, f.width);
    }
    const std::string& bytes() const { return bytes_; }

private:
    uint8_t* p(size_t off) { return reinterpret_cast<uint8_t*>(&bytes_[off]); }
    std::string bytes_;
};

class Writer {
public:
    void Word(uint16_t v) { PutLE16(&out_, v); }
    void Byte(uint8_t v) { out_.push_back(char(v)); }
    void Bytes(const std::string& b) { out_ += b; }
    void RawPstr(std::string bytes) {
        if (bytes.size() > 255) bytes.resize(255);
        Byte(uint8_t(bytes.size()));
        out_ += bytes;
    }
    void Pstr(const std::string& text) { RawPstr(Utf8ToCp1252(text)); }
    void LenBlock(const Block& b) {
        Word(uint16_t(b.bytes().size()));
        out_ += b.bytes();
    }
    // Text longer than one pstr, as consecutive pstr pieces of up to 255 bytes.
    static std::vector<std::string> Pieces(const std::string& text) {
        const std::string bytes = Utf8ToCp1252(text);
        std::vector<std::string> pieces;
        for (size_t i = 0; i < bytes.size(); i += 255) pieces.push_back(bytes.substr(i, 255));
        return pieces;
    }
    void Font(const LayoutFont& f) {
        Block b(11);
        b.I32(0, f.color);
        b.I16(4, f.height);
        b.U8(6, f.pitch);
        b.I16(7, f.size);
        b.U8(9, f.style);
        b.U8(10, f.unused);
        out_ += b.bytes();
        std::string name = Utf8ToCp1252(f.name);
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
    Block b(69);
    b.Word(0, h.band_num);
    b.Bool(2, h.enabled);
    b.Ext(3, h.top);
    b.Ext(13, h.left);
    b.Ext(23, h.width);
    b.Ext(33, h.height);
    b.Frame(h.frame, 43, 47, 48, 50, 51, 49, 52);
    for (int i = 0; i < 5; ++i) b.U8(54 + i, h.locks[i]);
    if (version == kVersion1026) {
        w.Bytes(b.bytes().substr(0, 59));
    } else {
        b.Bool(59, h.stretch_height_with_band);
        b.Bool(60, h.fix_bottom_position);
        b.I32(61, h.tag);
        b.I32(65, h.group_id);
        w.LenBlock(b);
    }
    w.Pstr(h.hint);
}

void WriteElement(Writer& w, const LayoutElement& e, uint16_t version) {
    static const std::pair<uint16_t, uint16_t> kSizes[] = {
        {kTagLabel, 13}, {kTagExpr, 18},   {kTagSysData, 10}, {kTagShape, 14},
        {kTagImage, 3},  {kTagDBImage, 4}, {kTagMemo, 15},    {kTagDBText, 17}};
    uint16_t size = 0;
    for (auto [tag, s] : kSizes) {
        if (tag == e.kind) size = s;
    }
    if (size) w.Word(size);
    WriteHeader(w, e.header, version);
    w.Pstr(e.name);
    if (e.kind != kTagShape && e.kind != kTagImage && e.kind != kTagDBImage) w.Font(e.font);
    const uint8_t align = uint8_t(e.alignment);
    switch (e.kind) {
        case kTagLabel: {
            Block b(13);
            b.U8(0, align);
            b.Bool(1, e.align_to_band);
            b.Bool(2, e.auto_size);
            b.Bool(3, e.auto_stretch);
            b.I32(4, e.color);
            b.Bool(8, e.parent_font);
            b.Bool(9, e.word_wrap);
            b.Bool(10, e.transparent);
            b.Word(11, e.degree);
            w.Bytes(b.bytes());
            w.Pstr(e.text);
            break;
        }
        case kTagExpr: {
            const std::vector<std::string> lines = Writer::Pieces(e.expression);
            Block b(18);
            b.U8(0, align);
            b.Bool(1, e.align_to_band);
            b.Bool(2, e.auto_size);
            b.Bool(3, e.auto_stretch);
            b.I32(4, e.color);
            b.Word(8, e.master);
            b.Bool(10, e.reset_after_print);
            b.Bool(11, e.parent_font);
            b.Bool(12, e.transparent);
            b.Bool(13, e.word_wrap);
            b.Word(14, e.degree);
            b.Word(16, uint16_t(lines.size()));
            w.Bytes(b.bytes());
            for (const std::string& line : lines) w.RawPstr(line);
            w.Pstr(e.mask);
            break;
        }
        case kTagSysData: {
            Block b(10);
            b.U8(0, align);
            b.Bool(1, e.align_to_band);
            b.Bool(2, e.auto_size);
            b.I32(3, e.color);
            b.Bool(7, e.transparent);
            b.U8(8, uint8_t(e.system_data));
            b.Bool(9, e.parent_font);
            w.Bytes(b.bytes());
            w.Pstr(e.text);
            break;
        }
        case kTagShape: {
            Block b(14);
            b.I32(0, e.brush_color);
            b.U8(4, e.brush_style);
            b.I32(5, e.pen_color);
            b.U8(9, e.pen_mode);
            b.U8(10, e.pen_style);
            b.I16(11, e.pen_width);
            b.U8(13, uint8_t(e.shape));
            w.Bytes(b.bytes());
            break;
        }
        case kTagImage: {
            Block b(3);
            b.Bool(0, e.auto_size);
            b.Bool(1, e.center);
            b.Bool(2, e.stretch);
            w.Bytes(b.bytes());
            if (e.embedded) {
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
        }
        case kTagDBImage: {
            Block b(4);
            b.Bool(0, e.center);
            b.Bool(1, e.stretch);
            b.Word(2, e.data_set_ref);
            w.Bytes(b.bytes());
            w.Pstr(e.data_field);
            if (e.data_set_ref == kDataSetByName) w.Pstr(e.data_set_name);
            break;
        }
        case kTagMemo: {
            Block b(15);
            b.U8(0, align);
            b.Bool(1, e.align_to_band);
            b.Bool(2, e.auto_size);
            b.Bool(3, e.auto_stretch);
            b.I32(4, e.color);
            b.Bool(8, e.transparent);
            b.Bool(9, e.word_wrap);
            b.Bool(10, e.parent_font);
            b.Word(11, uint16_t(std::min<size_t>(e.lines.size(), 0xFFFF)));
            w.Bytes(b.bytes());
            for (size_t i = 0; i < e.lines.size() && i < 0xFFFF; ++i) w.Pstr(e.lines[i]);
            break;
        }
        case kTagDBText: {
            Block b(17);
            b.U8(0, align);
            b.Bool(1, e.align_to_band);
            b.Bool(2, e.auto_size);
            b.Bool(3, e.auto_stretch);
            b.I32(4, e.color);
            b.Word(8, e.data_set_ref);
            b.Bool(10, e.parent_font);
            b.Bool(11, e.transparent);
            b.Bool(12, e.word_wrap);
            b.Bool(13, e.suppress_repeated);
            b.Bool(14, e.reprint_on_new_page);
            b.Bool(15, e.blank_if_zero);
            b.Bool(16, e.reprint_on_new_group);
            w.Bytes(b.bytes());
            w.Pstr(e.data_field);
            w.Pstr(e.mask);
            if (e.data_set_ref == kDataSetByName) w.Pstr(e.data_set_name);
            break;
        }
        case kTagDBRotateLabel: {
            Block b(1038);
            b.I32(0, e.escapement);
            b.Bool(4, e.align_to_band);
            b.Bool(5, e.transparent);
            b.Pstr256(6, e.mask);
            b.Word(262, e.data_set_ref);
            b.Pstr256(264, e.data_field);
            b.U8(520, align);
            b.Bool(521, e.auto_stretch);
            b.Pstr256(522, e.text);
            b.I32(778, e.color);
            b.Pstr256(782, e.data_set_name);
            w.Bytes(b.bytes());
            break;
        }
        case kTagDBFileRectangle: {
            Block b(521);
            b.U8(0, align);
            b.Bool(1, e.align_to_band);
            b.Bool(2, e.transparent);
            b.Word(3, e.data_set_ref);
            b.Pstr256(5, e.text);
            b.I32(261, e.color);
            b.Pstr256(265, e.data_set_name);
            w.Bytes(b.bytes());
            break;
        }
        default:
            break;
    }
}

void WriteBand(Writer& w, const LayoutBand& band) {
    Block b(321);
    b.Word(0, band.band_num);
    b.Bool(2, band.align_to_bottom);
    b.Bool(3, band.special);
    b.U8(4, uint8_t(band.band_type));
    for (int i = 0; i < 5; ++i) b.U8(5 + i, band.locks[i]);
    b.I32(11, band.color);
    b.Bool(15, band.enabled);
    b.Word(16, band.end_page_num);
    b.Bool(18, band.force_new_column);
    b.Bool(19, band.force_new_page);
    b.Frame(band.frame, 20, 24, 25, 26, 27, 28, 29);
    b.Ext(31, band.height);
    b.Ext(41, band.width);
    b.Word(51, band.child_band_num);
    b.Bool(53, band.not_on_first_page);
    b.Word(54, band.start_page_num);
    b.Word(56, band.page_step);
    b.Pstr256(60, band.expression);
    b.Bool(316, band.not_on_last_page);
    b.Word(317, band.parent_band_num);
    w.LenBlock(b);
    w.Pstr(band.name);
    w.Font(band.font);
    w.Pstr(band.hint);
    if (band.IsGroup()) {
        // The first 255 bytes in the block, the rest as extra pieces.
        std::vector<std::string> pieces = Writer::Pieces(band.group_expression);
        Block g(262);
        if (!pieces.empty()) g.RawPstr256(0, pieces[0]);
        g.Word(256, band.footer_band_num);
        g.Word(258, band.master_band_num);
        g.Word(260, uint16_t(pieces.empty() ? 0 : pieces.size() - 1));
        w.LenBlock(g);
        for (size_t i = 1; i < pieces.size(); ++i) w.RawPstr(pieces[i]);
    } else if (band.IsSubDetail()) {
        Block s(10);
        s.Word(0, band.data_set_ref);
        s.Word(2, band.footer_band_num);
        s.Word(4, band.header_band_num);
        s.Word(6, band.master_band_num);
        s.Bool(8, band.print_if_empty);
        s.U8(9, band.band_options);
        w.LenBlock(s);
        if (band.data_set_ref == kDataSetByName) w.Pstr(band.data_set_name);
    }
}

void WriteReport(Writer& w, const LayoutReportSetup& s) {
    Block b(356);
    b.Word(0, s.data_set_ref);
    b.Frame(s.frame, 2, 6, 7, 8, 9, 10, 11);
    b.U8(13, s.options);
    b.Ext(14, s.bottom_margin);
    b.Word(24, s.columns);
    b.Ext(26, s.column_space);
    b.Ext(36, s.left_margin);
    b.Ext(46, s.length);
    b.U8(56, s.orientation);
    b.U8(57, s.paper_size);
    b.Ext(58, s.right_margin);
    b.Bool(68, s.ruler);
    b.Ext(69, s.top_margin);
    b.Ext(79, s.width);
    b.Word(89, s.copies);
    b.Bool(91, s.duplex);
    b.U8(92, s.output_bin);
    b.Pstr256(93, s.title);
    b.Bool(349, s.show_progress);
    b.Bool(350, s.snap_to_grid);
    b.U8(351, uint8_t(s.units));
    b.I32(352, s.zoom);
    w.LenBlock(b);
    if (s.data_set_ref == kDataSetByName) w.Pstr(s.data_set_name);
    const size_t n = std::min<size_t>(s.description.size(), 0xFFFF);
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
            w.Bytes(rec.raw.bytes);
        } else if (rec.tag == kTagBand) {
            WriteBand(w, rec.band);
        } else if (rec.tag == kTagReport) {
            WriteReport(w, rec.report);
        } else if (rec.tag == kTagUserBlock) {
            w.Word(uint16_t(std::min<size_t>(rec.user_block.size(), 0xFFFF)));
            w.Bytes(rec.user_block.substr(0, 0xFFFF));
        }
    }
    if (doc.has_end_tag) w.Word(kTagEnd);
    return w.out();
}

}  // namespace zenolt::labels
