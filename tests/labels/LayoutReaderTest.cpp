// Reader tests on byte fixtures built by hand: one per record kind, the version-dependent element
// header, font character sets, short and oversized Len words, and damaged files.

#include <gtest/gtest.h>

#include <functional>

#include "labels/LayoutReader.h"
#include "tests/labels/LayoutBytes.h"

namespace zenolt::labels {
namespace {

using testing::LayoutBytes;

// Starts every fixture with the version word. Words are written low byte first, as the
// reserved-block case shows (7 becomes 07 00). Records go after the version word, and each caller
// adds the end tag 256 itself when it wants one.
LayoutBytes File(uint16_t version = 1028) {
    LayoutBytes b;
    b.Word(version);
    return b;
}

// Checks that exactly one record was read, then returns it through at(). at() throws on an empty
// list instead of reading past it.
const LayoutRecord& Only(const LayoutDocument& doc) {
    EXPECT_EQ(doc.records.size(), 1u);
    return doc.records.at(0);
}

// One row of the table below. name labels failures through SCOPED_TRACE, build appends one record
// (tag, Len word where there is one, and body) after the version word, and check inspects the
// single record read back.
struct RecordCase {
    const char* name;
    std::function<void(LayoutBytes&)> build;
    std::function<void(const LayoutRecord&)> check;
};

TEST(LayoutReader, EveryRecordKind) {
    const RecordCase cases[] = {
        {"fixed text",
         [](LayoutBytes& b) {
             // Tag 0 with a Len of 13, which covers exactly the label block on the next line: four
             // bytes, the 4-byte colour, three bytes and the 2-byte degree. The expected tag 7,
             // group id 9 and stretch flag come from Header's own output for version 1028, not
             // from these arguments.
             b.Word(0).Word(13).Header(1028, 1, 5, 6, 40, 8, "tip").Pstr("Label1").Font("Arial");
             b.Byte(2).Byte(1).Byte(1).Byte(0).I32(0x0000FF).Byte(0).Byte(1).Byte(1).Word(90);
             // The caption lies after the Len-counted block, so it is read whatever Len says.
             b.Pstr("Caption \xE9");
         },
         [](const LayoutRecord& r) {
             const LayoutElement& e = r.element;
             EXPECT_EQ(e.name, "Label1");
             EXPECT_EQ(e.header.hint, "tip");
             EXPECT_EQ(e.header.band_num, 1);
             EXPECT_DOUBLE_EQ(e.header.left, 5);
             EXPECT_DOUBLE_EQ(e.header.top, 6);
             EXPECT_DOUBLE_EQ(e.header.width, 40);
             EXPECT_DOUBLE_EQ(e.header.height, 8);
             EXPECT_EQ(e.header.tag, 7);
             EXPECT_EQ(e.header.group_id, 9);
             EXPECT_TRUE(e.header.stretch_height_with_band);
             EXPECT_EQ(e.alignment, Alignment::kCenter);
             EXPECT_TRUE(e.align_to_band);
             EXPECT_TRUE(e.auto_size);
             EXPECT_EQ(e.color, 0xFF);
             EXPECT_TRUE(e.word_wrap);
             EXPECT_EQ(e.degree, 90);
             EXPECT_EQ(e.text, "Caption \xC3\xA9");  // Windows-1252 decoded
         }},
        {"expression over two lines",
         [](LayoutBytes& b) {
             // The 18-byte block ends with the line-count word 2, so two strings follow and are
             // joined with no separator into "DISKNAME+'x'", then the mask string. The word 9999
             // lands in master, and alignment byte 1 reads as kRight.
             b.Word(2).Word(18).Header(1028, 1, 0, 0, 10, 5).Pstr("Expr1").Font("Arial");
             b.Byte(1).Byte(0).Byte(0).Byte(0).I32(0).Word(9999).Byte(1).Byte(0).Byte(1).Byte(0);
             b.Word(0).Word(2).Pstr("DISKNAME").Pstr("+'x'").Pstr("mask");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.expression, "DISKNAME+'x'");
             EXPECT_EQ(r.element.mask, "mask");
             EXPECT_EQ(r.element.master, 9999);
             EXPECT_TRUE(r.element.reset_after_print);
             EXPECT_EQ(r.element.alignment, Alignment::kRight);
         }},
        {"system data",
         [](LayoutBytes& b) {
             // Ten counted bytes: three bytes, the 4-byte colour and three more. The "Page " text
             // follows outside the count.
             b.Word(3).Word(10).Header(1028, 1, 0, 0, 10, 5).Pstr("Sys1").Font("Arial");
             b.Byte(0).Byte(0).Byte(1).I32(0x123456).Byte(1).Byte(3).Byte(0).Pstr("Page ");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.system_data, SystemData::kPageNumber);
             EXPECT_EQ(r.element.color, 0x123456);
             EXPECT_TRUE(r.element.transparent);
             EXPECT_EQ(r.element.text, "Page ");
         }},
        {"shape",
         [](LayoutBytes& b) {
             // Shapes carry no font, so the 14-byte block follows the name directly. It holds
             // brush colour, brush style, pen colour, a byte this case leaves unchecked, pen
             // style, the 2-byte pen width and the shape byte.
             b.Word(4).Word(14).Header(1028, 1, 0, 0, 10, 5).Pstr("Shape1");
             b.I32(0x00FF00).Byte(1).I32(0x0000FF).Byte(4).Byte(2).Word(3).Byte(1);
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.brush_color, 0x00FF00);
             EXPECT_EQ(r.element.brush_style, 1);
             EXPECT_EQ(r.element.pen_color, 0xFF);
             EXPECT_EQ(r.element.pen_style, 2);
             EXPECT_EQ(r.element.pen_width, 3);
             EXPECT_EQ(r.element.shape, ShapeKind::kCircle);
         }},
        {"embedded picture",
         [](LayoutBytes& b) {
             b.Word(5).Word(3).Header(1028, 1, 0, 0, 10, 5).Pstr("Image1");
             // The name string begins with a zero byte. It reads back as embedded, with the zero
             // dropped from file_name, and the I32 of 4 gives the length of the picture bytes
             // "BMxx" that follow.
             b.Byte(0).Byte(1).Byte(0).Pstr(std::string("\0pic.bmp", 8)).I32(4).Raw("BMxx");
         },
         [](const LayoutRecord& r) {
             EXPECT_TRUE(r.element.embedded);
             EXPECT_TRUE(r.element.center);
             EXPECT_EQ(r.element.file_name, "pic.bmp");
             EXPECT_EQ(r.element.picture, "BMxx");
         }},
        {"data picture by name",
         [](LayoutBytes& b) {
             b.Word(6).Word(4).Header(1028, 1, 0, 0, 10, 5).Pstr("DBImage1");
             // The 0xFFFF reference goes with a data set named by the last string rather than by
             // number.
             b.Byte(1).Byte(1).Word(0xFFFF).Pstr("DISKGRAPHI").Pstr("Disks");
         },
         [](const LayoutRecord& r) {
             EXPECT_TRUE(r.element.stretch);
             EXPECT_EQ(r.element.data_field, "DISKGRAPHI");
             EXPECT_EQ(r.element.data_set_name, "Disks");
         }},
        {"multi-line text",
         [](LayoutBytes& b) {
             b.Word(7).Word(15).Header(1028, 1, 0, 0, 10, 5).Pstr("Memo1").Font("Arial");
             // The line count 2 sits at offset 11 of the 15-byte block, and the two lines are read
             // after the block.
             b.Zeros(11).Word(2).Zeros(2).Pstr("one").Pstr("two");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.lines, (std::vector<std::string>{"one", "two"}));
         }},
        {"data field text by name",
         [](LayoutBytes& b) {
             b.Word(9).Word(17).Header(1028, 1, 0, 0, 10, 5).Pstr("DBText1").Font("Arial");
             // 17 bytes: the fourth byte sets auto_stretch and the byte at offset 12 sets
             // word_wrap. The data field, an empty string and the data set name follow the block.
             b.Byte(0).Byte(0).Byte(0).Byte(1).I32(0).Word(0xFFFF).Zeros(2).Byte(1).Zeros(4);
             b.Pstr("DISKNAME").Pstr("").Pstr("Disks");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.data_field, "DISKNAME");
             EXPECT_EQ(r.element.data_set_ref, 0xFFFF);
             EXPECT_EQ(r.element.data_set_name, "Disks");
             EXPECT_TRUE(r.element.auto_stretch);
             EXPECT_TRUE(r.element.word_wrap);
         }},
        {"rotated data field text",
         [](LayoutBytes& b) {
             // Tag 503 has no Len word: the header follows the tag directly. Each Pstr256 field
             // takes a fixed 256 bytes whatever its text.
             b.Word(503).Header(1028, 1, 0, 0, 10, 5).Pstr("Rot1").Font("Arial");
             b.I32(90).Byte(0).Byte(1).Pstr256("").Word(0xFFFF).Pstr256("DISKNAME");
             b.Byte(2).Byte(0).Pstr256("cap").I32(0xABCDEF).Pstr256("Disks");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.escapement, 90);
             EXPECT_EQ(r.element.data_field, "DISKNAME");
             EXPECT_EQ(r.element.alignment, Alignment::kCenter);
             EXPECT_EQ(r.element.text, "cap");
             EXPECT_EQ(r.element.color, 0xABCDEF);
             EXPECT_EQ(r.element.data_set_name, "Disks");
         }},
        {"file-name list",
         [](LayoutBytes& b) {
             // Tag 504 also has no Len word; the font size 6 passed to the fixture must come back
             // through the font.
             b.Word(504).Header(1028, 1, 0, 0, 10, 5).Pstr("Files1").Font("Arial", 6);
             b.Byte(0).Byte(0).Byte(1).Word(0xFFFF).Pstr256("").I32(0).Pstr256("Files");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.element.data_set_name, "Files");
             EXPECT_EQ(r.element.font.size, 6);
         }},
        {"band", [](LayoutBytes& b) { b.Band(3, 2, 254, 1016, "BAND1", "DISKNAME<>''"); },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.band.band_num, 3);
             // The second Band argument, 2, is the type that reads as kDetail.
             EXPECT_EQ(r.band.band_type, BandType::kDetail);
             EXPECT_DOUBLE_EQ(r.band.height, 254);
             EXPECT_DOUBLE_EQ(r.band.width, 1016);
             EXPECT_EQ(r.band.name, "BAND1");
             EXPECT_EQ(r.band.expression, "DISKNAME<>''");
         }},
        {"user block", [](LayoutBytes& b) { b.Word(58).Word(4).Raw("abcd"); },
         [](const LayoutRecord& r) { EXPECT_EQ(r.user_block, "abcd"); }},
        {"table definition kept with its master name",
         [](LayoutBytes& b) {
             // Six Pstr256 fields of 256 bytes plus three words and two bytes make the Len of
             // 1542. The master name "M" after the block is kept too, so the raw bytes are the Len
             // word, the block and that 2-byte string, without the tag.
             b.Word(50).Word(1542).Pstr256("T").Word(1).Pstr256("").Pstr256("Disks.dbf");
             b.Pstr256("").Pstr256("").Word(0xFFFF).Pstr256("").Byte(0).Byte(0).Pstr("M");
         },
         [](const LayoutRecord& r) { EXPECT_EQ(r.raw.bytes.size(), 2u + 1542 + 2); }},
        {"query with name, extra pstr and lines",
         [](LayoutBytes& b) {
             // This 523-byte block ends in a byte of 1, and the expected size counts what follows
             // it: the name (6 bytes), the extra string (2), the line-count word (2) and the lines
             // "a" (2) and "bc" (3). The lookup case below ends its block in zeros, and nothing
             // past its 1543 bytes is counted.
             b.Word(53).Word(523).Zeros(514).Word(0xFFFF).Zeros(6).Byte(1);
             b.Pstr("Disks").Pstr("x").Word(2).Pstr("a").Pstr("bc");
         },
         [](const LayoutRecord& r) {
             EXPECT_EQ(r.raw.bytes.size(), 2u + 523 + 6 + 2 + 2 + 2 + 3);
         }},
        {"lookup without name", [](LayoutBytes& b) { b.Word(57).Word(1543).Zeros(1543); },
         [](const LayoutRecord& r) { EXPECT_EQ(r.raw.bytes.size(), 2u + 1543); }},
        {"calculated field", [](LayoutBytes& b) { b.Word(8).Word(1029).Zeros(1029); },
         [](const LayoutRecord& r) { EXPECT_EQ(r.raw.bytes.size(), 2u + 1029); }},
        {"field property", [](LayoutBytes& b) { b.Word(10).Word(771).Zeros(771); },
         [](const LayoutRecord& r) { EXPECT_EQ(r.raw.bytes.size(), 2u + 771); }},
        {"printer selection", [](LayoutBytes& b) { b.Word(102).Word(262).Zeros(262); },
         [](const LayoutRecord& r) { EXPECT_EQ(r.raw.bytes.size(), 2u + 262); }},
        {"reserved block", [](LayoutBytes& b) { b.Word(254).Word(7).Raw("1234567"); },
         [](const LayoutRecord& r) {
             // Kept bytes start at the Len word, not the tag: 7 becomes 07 00, ahead of the seven
             // body bytes.
             EXPECT_EQ(r.raw.bytes, std::string("\x07\x00", 2) + "1234567");
         }},
    };
    // Each case gets a fresh file, so a misread in one cannot shift the next. The end tag goes
    // after the record, so has_end_tag must be set and Only must see nothing else.
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutBytes b = File();
        c.build(b);
        b.Word(256);
        LayoutDocument doc;
        ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
        EXPECT_TRUE(doc.has_end_tag);
        c.check(Only(doc));
    }
}

TEST(LayoutReader, ReportRecord) {
    LayoutBytes b = File();
    // Tag 255 with a Len of 356. The counted fields run from the 0xFFFF word to the zoom I32 of
    // 150: 89 bytes up to the width and 267 after it. That totals 356 only when each Ext value is
    // ten bytes.
    b.Word(255).Word(356).Word(0xFFFF).I32(0).Zeros(4).Byte(0).Word(1).Byte(0);
    // Written in the order bottom margin, columns, column space, left margin, length, orientation,
    // paper size, right margin, top margin, width, which is the order the checks below expect.
    b.Ext(5).Word(2).Ext(3).Ext(7).Ext(150).Byte(1).Byte(27).Ext(8).Byte(0).Ext(9).Ext(100);
    b.Word(2).Byte(1).Byte(3).Pstr256("Title").Byte(1).Byte(1).Byte(0).I32(150);
    // After the counted block come the data set name, a description of one line, the font with
    // size 12 and style 1, the hint, and a last string stored as ignored.
    b.Pstr("Disks").Word(1).Pstr("desc").Font("Arial", 12, 1).Pstr("hint").Pstr("ignored");
    b.Word(256);
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
    const LayoutReportSetup& s = Only(doc).report;
    EXPECT_EQ(s.data_set_name, "Disks");
    EXPECT_DOUBLE_EQ(s.bottom_margin, 5);
    EXPECT_EQ(s.columns, 2);
    EXPECT_DOUBLE_EQ(s.column_space, 3);
    EXPECT_DOUBLE_EQ(s.left_margin, 7);
    EXPECT_DOUBLE_EQ(s.length, 150);
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.paper_size, 27);
    EXPECT_DOUBLE_EQ(s.right_margin, 8);
    EXPECT_DOUBLE_EQ(s.top_margin, 9);
    EXPECT_DOUBLE_EQ(s.width, 100);
    EXPECT_EQ(s.copies, 2);
    EXPECT_EQ(s.title, "Title");
    EXPECT_EQ(s.units, Units::kMM);
    EXPECT_EQ(s.zoom, 150);
    EXPECT_EQ(s.description, std::vector<std::string>{"desc"});
    EXPECT_EQ(s.font.size, 12);
    EXPECT_EQ(s.font.style, 1);
    EXPECT_EQ(s.ignored, "ignored");
}

// A 1026 header has no tag or stretch field, so they stay 0 and false while band, position and
// size still read; for 1027 and 1028 Header writes 7 and a set flag. The text "x" after the 13
// zero bytes shows the shorter header was consumed exactly.
TEST(LayoutReader, ElementHeaderOf1026And1028ReadAlike) {
    for (uint16_t version : {1026, 1027, 1028}) {
        SCOPED_TRACE(version);
        LayoutBytes b = File(version);
        b.Word(0).Word(13).Header(version, 2, 11, 12, 13, 14).Pstr("L").Font("Arial");
        b.Zeros(13).Pstr("x").Word(256);
        LayoutDocument doc;
        ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
        const ElementHeader& h = Only(doc).element.header;
        EXPECT_EQ(doc.version, version);
        EXPECT_EQ(h.band_num, 2);
        EXPECT_DOUBLE_EQ(h.left, 11);
        EXPECT_DOUBLE_EQ(h.height, 14);
        EXPECT_EQ(h.tag, version == 1026 ? 0 : 7);
        EXPECT_EQ(h.stretch_height_with_band, version != 1026);
        EXPECT_EQ(Only(doc).element.text, "x");
    }
}

// Font writes no charset byte for -1 and writes one for 238 and for 0. A charset of 0 must still
// set has_charset, so presence is not judged by the value.
TEST(LayoutReader, FontCharacterSetByte) {
    struct Case {
        int charset;
        const char* name;
    } cases[] = {{-1, "Arial"}, {238, "Arial"}, {0, "Times"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        LayoutBytes b = File();
        b.Word(0).Word(13).Header(1028, 1, 0, 0, 1, 1).Pstr("L").Font(c.name, 10, 0, c.charset);
        b.Zeros(13).Pstr("after").Word(256);
        LayoutDocument doc;
        ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
        const LayoutFont& f = Only(doc).element.font;
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.has_charset, c.charset >= 0);
        if (c.charset >= 0) {
            EXPECT_EQ(f.charset, c.charset);
        }
        EXPECT_EQ(Only(doc).element.text, "after");  // the stream stayed in step
    }
}

TEST(LayoutReader, ShortLenLeavesTrailingFieldsZero) {
    // A label block of 4 bytes: alignment, AlignToBand, AutoSize, AutoStretch; the rest zero.
    LayoutBytes b = File();
    // A Len of 4 stops after the fourth flag, so colour, transparency and degree keep zero, and
    // the caption is read straight after the four bytes.
    b.Word(0).Word(4).Header(1028, 1, 0, 0, 1, 1).Pstr("L").Font("Arial");
    b.Byte(1).Byte(1).Byte(1).Byte(1).Pstr("cap").Word(256);
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
    const LayoutElement& e = Only(doc).element;
    EXPECT_EQ(e.alignment, Alignment::kRight);
    EXPECT_TRUE(e.auto_stretch);
    EXPECT_EQ(e.color, 0);
    EXPECT_FALSE(e.transparent);
    EXPECT_EQ(e.degree, 0);
    EXPECT_EQ(e.text, "cap");
}

// A Len of 8 stops before the line-count word, so one expression line is read and the empty string
// after it is taken as the mask.
TEST(LayoutReader, ShortExpressionBlockHasOneLine) {
    LayoutBytes b = File();
    b.Word(2).Word(8).Header(1028, 1, 0, 0, 1, 1).Pstr("E").Font("Arial");
    b.Zeros(8).Pstr("DISKNAME").Pstr("").Word(256);
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
    EXPECT_EQ(Only(doc).element.expression, "DISKNAME");
}

TEST(LayoutReader, SpecialBandOfOtherTypeIsReadButCreatesNothing) {
    LayoutBytes b = File();
    b.Band(1, 3, 10, 10, "X");
    std::string bytes = b.str();
    // Offset 9: the version, tag and Len words take 6 bytes, so the flag is the fourth byte of the
    // band block.
    bytes[2 + 2 + 2 + 3] = 1;  // the special flag
    // The end tag 256, written low byte first by hand because the bytes were edited outside
    // LayoutBytes.
    bytes += std::string("\x00\x01", 2);
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(bytes, &doc).ok());
    EXPECT_FALSE(Only(doc).band.Creates());
}

TEST(LayoutReader, DamagedFiles) {
    // Writes a label whose Len and zero-filled block both equal len, so a len past 13 overruns the
    // label block.
    auto label = [](LayoutBytes& b, uint16_t len) {
        b.Word(0).Word(len).Header(1028, 1, 0, 0, 1, 1).Pstr("L").Font("Arial");
        b.Zeros(len).Pstr("x");
    };
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        // How many records the document still holds after the failed read; records completed
        // before the damage are kept.
        size_t records_kept;
    } cases[] = {
        {"empty file", [] { return std::string(); }, 0},
        {"bad version", [] { return File(1029).Word(256).str(); }, 0},
        {"one version byte", [] { return std::string("\x04", 1); }, 0},
        {"unknown tag after a record",
         [&] {
             LayoutBytes b = File();
             // The one-byte user block reads as a record, then tag 77 stops the reader with that
             // record still in place.
             b.Word(58).Word(1).Raw("x").Word(77).Word(256);
             return b.str();
         },
         1},
        {"rich text", [] { return File().Word(55).Word(4).Zeros(4).Word(256).str(); }, 0},
        {"data rich text", [] { return File().Word(56).Word(4).Zeros(4).Word(256).str(); }, 0},
        {"Len past the label block",
         [&] {
             LayoutBytes b = File();
             label(b, 14);
             return b.Word(256).str();
         },
         0},
        {"Len past the reserved block",
         [] { return File().Word(254).Word(521).Zeros(521).Word(256).str(); }, 0},
        {"header length past its block",
         [] {
             LayoutBytes b = File();
             // The header starts with a length word of 70, longer than its block, and the file
             // ends straight after those 70 zero bytes.
             b.Word(0).Word(13).Word(70).Zeros(70);
             return b.str();
         },
         0},
        {"user block longer than the file", [] { return File().Word(58).Word(16).Zeros(3).str(); },
         0},
        {"embedded picture longer than the file",
         [] {
             LayoutBytes b = File();
             b.Word(5).Word(3).Header(1028, 1, 0, 0, 1, 1).Pstr("I").Zeros(3);
             // The picture claims 1000 bytes but only "BM" remains, so the read must fail rather
             // than stop short.
             b.Pstr(std::string("\0a.bmp", 6)).I32(1000).Raw("BM");
             return b.str();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutDocument doc;
        const Status s = ReadLayout(c.bytes(), &doc);
        // Each damage must be reported as kCorruption, not as any other kind.
        EXPECT_EQ(s.kind(), Status::Kind::kCorruption);
        EXPECT_EQ(doc.records.size(), c.records_kept);
    }
}

TEST(LayoutReader, EveryTruncationIsAnErrorOrACleanEnd) {
    LayoutBytes b = File();
    b.Band(1, 2, 100, 500, "");
    b.Word(9).Word(17).Header(1028, 1, 0, 0, 10, 5).Pstr("T").Font("Arial", 10, 0, 0);
    // The data text block is Zeros(8) plus Zeros(9), the 17 bytes its Len gives, followed by a
    // 16-byte user block.
    b.Zeros(8).Zeros(9).Pstr("DISKNAME").Pstr("").Word(58).Word(16).Zeros(16);
    b.Word(504).Header(1028, 1, 0, 0, 10, 5).Pstr("F").Font("Arial").Zeros(521);
    const std::string full = b.str();
    // Every prefix up to one byte short of the whole; n = 0 is the empty file. A cut inside a
    // record must give kCorruption, and a cut between records reads cleanly with no end tag.
    for (size_t n = 0; n < full.size(); ++n) {
        LayoutDocument doc;
        const Status s = ReadLayout(full.substr(0, n), &doc);
        // Without an end tag, a file cut exactly between records reads cleanly.
        if (s.ok()) {
            EXPECT_FALSE(doc.has_end_tag);
        } else {
            EXPECT_EQ(s.kind(), Status::Kind::kCorruption) << n;
        }
    }
    LayoutDocument doc;
    // The whole fixture, though it has no end tag, reads all four records: band, data text, user
    // block and file-name list.
    EXPECT_TRUE(ReadLayout(full, &doc).ok());
    EXPECT_EQ(doc.records.size(), 4u);
}

TEST(LayoutReader, StopsAtEndTag) {
    LayoutBytes b = File();
    // Bytes after the end tag are never parsed, so the trailing text yields neither a record nor
    // an error.
    b.Word(256).Raw("garbage after the end");
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
    EXPECT_TRUE(doc.records.empty());
    EXPECT_TRUE(doc.has_end_tag);
}

}  // namespace
}  // namespace zenolt::labels
