// The loader: messages, band naming and references, units, options, user block, pictures; and the
// writer's byte-for-byte round trip.

#include <gtest/gtest.h>

#include <filesystem>

#include "labels/LabelSheet.h"
#include "labels/LayoutReader.h"
#include "labels/LayoutWriter.h"
#include "labels/TLayoutLoader.h"
#include "tests/catalog/TempTree.h"
#include "tests/labels/LayoutBytes.h"

namespace zenolt::labels {
namespace {

using testing::LayoutBytes;

// Keeps the text of each shown message for the tests to compare, and answers every confirmation
// with yes so no load stops to ask.
class RecordingMessages : public MessageService {
public:
    void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
        shown.push_back(text);
    }
    bool Confirm(const std::string&, const std::string&) override { return true; }
    std::vector<std::string> shown;
};

// Tag 58 with Len 16, then columns, rows, column pitch and row pitch as four 32-bit values: the
// 16-byte sheet block that older readers know.
LayoutBytes Geometry(int32_t c, int32_t r, int32_t cp, int32_t rp) {
    LayoutBytes b;
    b.Word(58).Word(16).I32(c).I32(r).I32(cp).I32(rp);
    return b;
}

// A report record in millimetres: Letter unless custom, margins 10 mm; no data set of its own
// unless a reference is given (not by name: no name follows).
LayoutBytes ReportRecord(uint8_t paper, uint8_t units = 0, double length = 150, double width = 100,
                         uint16_t data_set_ref = 0) {
    LayoutBytes b;
    // Tag 255 with Len 356. The first field is the data set reference word, so a nonzero reference
    // points at a table definition by number.
    b.Word(255).Word(356).Word(data_set_ref).I32(0).Zeros(4).Byte(0).Word(1).Byte(0);
    b.Ext(10).Word(1).Ext(0).Ext(10).Ext(length).Byte(0).Byte(paper).Ext(10).Byte(0).Ext(10);
    // The units byte sits near the end of the record: 0 means millimetres, and the tests pass 1 to
    // switch to inches.
    b.Ext(width).Word(1).Byte(0).Byte(0).Pstr256("").Byte(0).Byte(1).Byte(units).I32(100);
    b.Word(0).Font("Arial").Pstr("").Pstr("");
    return b;
}

struct LayoutLoader : ::testing::Test {
    // The loader writes into the fixture's report and records its messages. Each user block goes
    // through the same sheet parser the label tests use, so geometry shows what the loader handed
    // over.
    LayoutLoader() {
        loader.Report = &report;
        loader.Messages = &messages;
        loader.OnLoadReport = [this](std::istream& s) { LayoutLoader1LoadReport(s, &geometry); };
    }
    bool Load(const LayoutBytes& b) { return loader.LoadFromBlobField(b.str()); }

    TLabelReport report;
    TLayoutLoader loader;
    RecordingMessages messages;
    LabelSheetGeometry geometry;
};

TEST_F(LayoutLoader, EmptyLayoutClearsReportAndKeepsGeometry) {
    // A file is the version word 1028, its records, and the terminating tag 256.
    ASSERT_TRUE(Load(LayoutBytes().Word(1028).Raw(Geometry(2, 5, 100, 50).str()).Word(256)));
    EXPECT_EQ(geometry.Columns, 2);
    EXPECT_EQ(geometry.Rows, 5);
    EXPECT_EQ(geometry.ColumnPitch, 100);
    LayoutBytes b;
    b.Word(1028).Band(1, 2, 10, 10, "").Word(256);
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(report.bands.size(), 1u);
    // A file holding no records still replaces the report, so the band loaded before is gone.
    ASSERT_TRUE(Load(LayoutBytes().Word(1028).Word(256)));
    EXPECT_TRUE(report.bands.empty());
    EXPECT_EQ(geometry.Columns, 2);  // no user block: the 2 x 5 sheet stays
    EXPECT_EQ(geometry.Rows, 5);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LayoutLoader, GeometryClampedAndShortBlockIgnored) {
    // Columns of 5000 are cut to kMaxSheetColumns and rows of -3 are raised to 0.
    ASSERT_TRUE(Load(LayoutBytes().Word(1028).Raw(Geometry(5000, -3, 70, 40).str()).Word(256)));
    EXPECT_EQ(geometry.Columns, kMaxSheetColumns);
    EXPECT_EQ(geometry.Rows, 0);
    // A sheet block with Len 8 is too short to hold the four values, so it is skipped and the
    // clamped columns from the load before remain.
    ASSERT_TRUE(Load(LayoutBytes().Word(1028).Word(58).Word(8).I32(1).I32(1).Word(256)));
    EXPECT_EQ(geometry.Columns, kMaxSheetColumns);
}

TEST_F(LayoutLoader, Messages) {
    struct Case {
        const char* name;
        std::function<bool(TLayoutLoader&)> load;
        const char* message;
    } cases[] = {
        {"missing file", [](TLayoutLoader& l) { return l.LoadReport("/nonexistent/x.qr2"); },
         "Unknown Error [Reportfile not found]"},
        {"bad version",
         [](TLayoutLoader& l) {
             return l.LoadFromBlobField(LayoutBytes().Word(1).Word(256).str());
         },
         "Unknown Error [Error in reportfile]"},
        {"unknown tag",
         [](TLayoutLoader& l) {
             return l.LoadFromBlobField(LayoutBytes().Word(1028).Word(9000).str());
         },
         "Unknown Error [Error in reportfile]"},
        {"missing picture",
         [](TLayoutLoader& l) {
             LayoutBytes b;
             // Tag 5 is a picture element: header, name "I", three zero bytes, then a stored path
             // that matches no file.
             b.Word(1028).Word(5).Word(3).Header(1028, 0, 0, 0, 1, 1).Pstr("I").Zeros(3);
             b.Pstr("C:\\PICS\\nothere.bmp").Word(256);
             return l.LoadFromBlobField(b.str());
         },
         "Unknown Error [Image not found]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        c.load(loader);
        // Each failure shows exactly one message, with the lookup key wrapped in "Unknown Error
        // [...]" because no runtime text is set for it.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], c.message);
    }
    std::vector<bool> busy;
    // OnBusy is reported around the load, true before it and false after it.
    loader.OnBusy = [&busy](bool b) { busy.push_back(b); };
    // A runtime message replaces the default text, and its %s takes the path being loaded.
    loader.RuntimeMessages["Reportfile not found"] = "Cannot find %s";
    EXPECT_FALSE(loader.LoadReport("/nonexistent/y.qr2"));
    EXPECT_EQ(loader.LastMessage(), "Cannot find /nonexistent/y.qr2");
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));  // the cursor comes back on failure too
}

TEST_F(LayoutLoader, BadVersionLeavesReportUnchanged) {
    LayoutBytes b;
    b.Word(1028).Band(1, 2, 10, 10, "").Word(256);
    ASSERT_TRUE(Load(b));
    // Version 1025 is refused before anything is cleared, so the band from the previous load
    // stays.
    EXPECT_FALSE(Load(LayoutBytes().Word(1025).Word(256)));
    EXPECT_EQ(report.bands.size(), 1u);
    // An unknown tag keeps the records read before it.
    LayoutBytes c;
    // Tag 3000 comes after two complete bands; the load returns false but keeps both bands read
    // before it.
    c.Word(1028).Band(1, 2, 10, 10, "").Band(2, 2, 10, 10, "").Word(3000);
    EXPECT_FALSE(Load(c));
    EXPECT_EQ(report.bands.size(), 2u);
}

TEST_F(LayoutLoader, BandNamingAndReferences) {
    LayoutBytes b;
    b.Word(1028).Band(1, 2, 10, 10, "").Band(2, 2, 10, 10, "BAND1").Band(3, 2, 10, 10, "");
    b.Band(4, 1, 10, 10, "Header");
    std::string bytes = b.Word(256).str();
    // Band 1's child is band 4 (word at block offset 51).
    const size_t band1_block = 2 + 2 + 2;
    bytes[band1_block + 51] = 4;
    ASSERT_TRUE(loader.LoadFromBlobField(bytes));
    ASSERT_EQ(report.bands.size(), 4u);
    // The stored BAND1 comes after an unnamed band that already took BAND1.
    EXPECT_EQ(report.bands[0]->name, "BAND1");
    EXPECT_EQ(report.bands[1]->name, "BAND2");
    EXPECT_EQ(report.bands[2]->name, "BAND3");
    EXPECT_EQ(report.bands[3]->name, "Header");
    EXPECT_EQ(report.bands[0]->child, report.bands[3].get());
    // Band lookup by name ignores case.
    EXPECT_EQ(report.FindBand("band1"), report.bands[0].get());
}

TEST_F(LayoutLoader, ElementsFindTheirBandsAndUnitsApply) {
    LayoutBytes b;
    // 25.4 mm becomes 254, so lengths are kept in tenths of a millimetre.
    b.Word(1028).Band(1, 2, 25.4, 100, "");  // before the report record: the start unit (MM)
    b.Raw(ReportRecord(1, 1).str());         // inches from here on
    b.Word(0)
        .Word(13)
        .Header(1028, 1, 1, 0.5, 2, 0.25)
        .Pstr("OnBand")
        .Font("Arial")
        .Zeros(13)
        .Pstr("a");
    b.Word(0)
        .Word(13)
        .Header(1028, 0, 0, 0, 1, 1)
        .Pstr("OnReport")
        .Font("Arial")
        .Zeros(13)
        .Pstr("b");
    b.Word(0)
        .Word(13)
        .Header(1028, 9, 0, 0, 1, 1)
        .Pstr("Nowhere")
        .Font("Arial")
        .Zeros(13)
        .Pstr("c");
    ASSERT_TRUE(Load(b.Word(256)));
    ASSERT_EQ(report.elements.size(), 3u);
    EXPECT_DOUBLE_EQ(report.bands[0]->height, 254);
    const TReportElement& e = *report.elements[0];
    EXPECT_EQ(e.band, report.bands[0].get());
    EXPECT_DOUBLE_EQ(e.left, 254);
    EXPECT_DOUBLE_EQ(e.top, 127);
    EXPECT_DOUBLE_EQ(e.width, 508);
    EXPECT_EQ(report.elements[1]->band, nullptr);
    EXPECT_EQ(report.elements[2]->band, nullptr);
    EXPECT_EQ(report.bands[0]->elements.size(), 1u);
    EXPECT_EQ(report.units, Units::kMM);  // the unit in force before loading comes back
    // The report record's 10-inch left margin becomes 2540 tenths of a millimetre.
    EXPECT_DOUBLE_EQ(report.page.left_margin, 2540);
}

TEST_F(LayoutLoader, PaperSizeDecidesPageSizeAndOptionsGainHeaderFooter) {
    // Paper 1 gives a fixed page of 2159 by 2794 tenths of a millimetre, whatever the record's
    // width and length say.
    ASSERT_TRUE(Load(LayoutBytes().Word(1028).Raw(ReportRecord(1).str()).Word(256)));
    EXPECT_DOUBLE_EQ(report.PageWidth(), 2159);
    EXPECT_DOUBLE_EQ(report.PageLength(), 2794);
    // The loader sets the low two option bits even though the record stores 0.
    EXPECT_EQ(report.options & 3, 3);  // the file said 0
    // Paper 27 takes the record's own 100 by 150 mm, giving 1000 by 1500.
    ASSERT_TRUE(Load(LayoutBytes().Word(1028).Raw(ReportRecord(27).str()).Word(256)));
    EXPECT_DOUBLE_EQ(report.PageWidth(), 1000);
    EXPECT_DOUBLE_EQ(report.PageLength(), 1500);
}

TEST_F(LayoutLoader, PicturesFoundByBareNameInProgramDirectory) {
    TempTree tree;
    const std::filesystem::path dir = tree.Path("pictures");
    tree.File("pictures/logo.bmp", "BMdata");
    // Only the bare file name of the stored Windows path is searched for, in each directory in
    // PictureDirs.
    loader.PictureDirs = {dir.string()};
    LayoutBytes b;
    b.Word(1028).Word(5).Word(3).Header(1028, 0, 0, 0, 1, 1).Pstr("I").Zeros(3);
    b.Pstr("C:\\PROGRAM FILES\\X\\logo.bmp").Word(256);
    ASSERT_TRUE(Load(b));
    ASSERT_EQ(report.elements.size(), 1u);
    // The file's bytes are loaded into the element, the kind follows from the bitmap content, and
    // the path found is stored.
    EXPECT_EQ(report.elements[0]->picture, "BMdata");
    EXPECT_EQ(report.elements[0]->picture_kind, PictureKind::kBitmap);
    EXPECT_EQ(report.elements[0]->picture_path, (dir / "logo.bmp").string());
}

TEST_F(LayoutLoader, DataSetByTableDefinitionNumber) {
    LayoutBytes b;
    // Tag 50 with Len 1542 holds definition number 3 and the table file DATA\Files.dbf. The
    // padding is 1542 minus 770, where 770 is the 256 + 2 + 256 + 256 bytes written before it.
    b.Word(1028).Word(50).Word(1542).Pstr256("").Word(3).Pstr256("").Pstr256("DATA\\Files.dbf");
    b.Zeros(1542 - 770);
    b.Band(1, 2, 10, 10, "");
    b.Word(504).Header(1028, 1, 0, 0, 10, 5).Pstr("F").Font("Arial");
    // The element's data set word 0x4003 refers to definition 3, whose file name without directory
    // or extension becomes the data set name.
    b.Byte(0).Byte(0).Byte(1).Word(0x4003).Pstr256("").I32(0).Pstr256("");
    ASSERT_TRUE(Load(b.Word(256)));
    EXPECT_EQ(report.elements[0]->data_set_name, "Files");
}

// The report's reference to a table definition reads like an element's: version 1028 keeps a
// kind in its top two bits. The definition may come before or after the report record.
TEST_F(LayoutLoader, ReportDataSetByTableDefinitionNumber) {
    struct Case {
        uint16_t version, ref;
        bool table_first;
        const char* data_set;
    };
    // In 1028 the top two bits carry a kind, so 0x4003, 0x8003 and 0x0003 all reach definition 3.
    // In 1027 the whole word is the number, so 0x4003 finds nothing, and 0x4004 refers to a
    // definition that does not exist.
    const Case cases[] = {
        {1028, 0x4003, true, "Files"}, {1028, 0x8003, false, "Files"},
        {1028, 0x0003, true, "Files"}, {1027, 0x0003, false, "Files"},
        {1027, 0x4003, true, ""},      {1028, 0x4004, true, ""},
    };
    LayoutBytes table;
    table.Word(50).Word(1542).Pstr256("").Word(3).Pstr256("").Pstr256("DATA\\Files.dbf");
    table.Zeros(1542 - 770);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.ref));
        LayoutBytes b;
        b.Word(c.version);
        if (c.table_first) b.Raw(table.str());
        b.Raw(ReportRecord(1, 0, 150, 100, c.ref).str());
        if (!c.table_first) b.Raw(table.str());
        ASSERT_TRUE(Load(b.Word(256)));
        EXPECT_EQ(report.data_set_name, c.data_set);
    }
}

TEST_F(LayoutLoader, PrinterSelectionOnlyWhenAsked) {
    LayoutBytes b;
    // Tag 102 with Len 262: the bin byte, 3 copies as a 32-bit value, the 256-byte printer name,
    // and the duplex byte (1 + 4 + 256 + 1).
    b.Word(1028).Word(102).Word(262).Byte(2).I32(3).Pstr256("Office Laser").Byte(1).Word(256);
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        TLabelReport fresh;
        loader.Report = &fresh;
        loader.SaveLoadPrinterSetup = apply;
        ASSERT_TRUE(Load(b));
        // Without SaveLoadPrinterSetup the record is read but the report keeps its defaults: empty
        // name, one copy, bin 0 and no duplex.
        EXPECT_EQ(fresh.printer_name, apply ? "Office Laser" : "");
        EXPECT_EQ(fresh.copies, apply ? 3 : 1);
        EXPECT_EQ(fresh.output_bin, apply ? 2 : 0);
        EXPECT_EQ(fresh.duplex, apply);
    }
}

TEST(LayoutWriter, RoundTripIsByteForByte) {
    // A document with every kind, built as a layout editor would, for each version.
    for (uint16_t version : {1026, 1027, 1028}) {
        SCOPED_TRACE(version);
        LayoutDocument doc;
        doc.version = version;
        LayoutRecord report;
        report.tag = kTagReport;
        report.report.data_set_ref = kDataSetByName;
        report.report.data_set_name = "Disks";
        report.report.description = {"Floppy \xE2\x82\xAC label"};
        report.report.font.has_charset = true;
        doc.records.push_back(report);
        LayoutRecord user;
        user.tag = kTagUserBlock;
        // A 16-byte user block holding 2 columns and 5 rows with zero pitches.
        user.user_block = std::string("\x02\0\0\0\x05\0\0\0", 8) + std::string(8, '\0');
        doc.records.push_back(user);
        LayoutRecord band;
        band.tag = kTagBand;
        band.band.band_num = 1;
        band.band.height = 1.0 / 3;
        band.band.expression = "DISKNAME <> ''";
        doc.records.push_back(band);
        LayoutRecord group = band;
        group.band.special = true;
        group.band.band_type = BandType::kGroupHeader;
        // 300 and 600 characters exceed the 255 a single length byte can count, so these check
        // that long strings come back whole.
        group.band.group_expression = std::string(300, 'g');
        doc.records.push_back(group);
        LayoutRecord sub = band;
        sub.band.special = true;
        sub.band.band_type = BandType::kSubDetail;
        sub.band.data_set_ref = kDataSetByName;
        sub.band.data_set_name = "Files";
        doc.records.push_back(sub);
        // One element record for each element tag, with the same fields, and an embedded picture
        // only on tag 5.
        for (uint16_t tag : {0, 2, 3, 4, 5, 6, 7, 9, 503, 504}) {
            LayoutRecord r;
            r.tag = tag;
            r.element.kind = tag;
            r.element.header.band_num = 1;
            r.element.header.left = 12.345;
            r.element.header.hint = "hint";
            r.element.name = "E" + std::to_string(tag);
            r.element.text = "caf\xC3\xA9";
            r.element.expression = std::string(600, 'x');
            r.element.lines = {"a", "b"};
            r.element.data_set_ref = kDataSetByName;
            r.element.data_set_name = "Disks";
            r.element.data_field = "DISKNAME";
            r.element.escapement = 270;
            if (tag == 5) {
                r.element.embedded = true;
                r.element.picture = "BM1234";
            }
            doc.records.push_back(r);
        }
        LayoutRecord raw;
        raw.tag = kTagReserved;
        // Reserved records are kept as raw bytes and written back as they were.
        raw.raw.bytes = std::string("\x03\x00xyz", 5);
        doc.records.push_back(raw);

        const std::string first = WriteLayout(doc);
        LayoutDocument back;
        ASSERT_TRUE(ReadLayout(first, &back).ok());
        ASSERT_EQ(back.records.size(), doc.records.size());
        EXPECT_EQ(back.records[2].band.expression, "DISKNAME <> ''");
        EXPECT_EQ(back.records[3].band.group_expression, std::string(300, 'g'));
        EXPECT_EQ(back.records[6].element.expression, std::string(600, 'x'));
        EXPECT_EQ(back.records[5].element.text, "caf\xC3\xA9");
        EXPECT_EQ(back.records[0].report.description[0], "Floppy \xE2\x82\xAC label");
        // Writing what was read must reproduce the first output exactly, for every version.
        EXPECT_EQ(WriteLayout(back), first);
    }
}

TEST(LayoutWriter, HandMadeFileSurvivesDumpAndWrite) {
    // A file with a short Len and kept records: written once, it then round-trips exactly.
    LayoutBytes b;
    // Tag 8 with Len 1029 and tag 102 with Len 262, both zero-filled, are kept as raw records.
    b.Word(1028).Word(8).Word(1029).Zeros(1029).Word(102).Word(262).Zeros(262);
    b.Word(0).Word(4).Header(1028, 1, 0, 0, 1, 1).Pstr("L").Font("Arial").Zeros(4).Pstr("c");
    b.Word(256);
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
    const std::string once = WriteLayout(doc);
    LayoutDocument again;
    ASSERT_TRUE(ReadLayout(once, &again).ok());
    // Once written, the document is stable: a second read and write gives the same bytes, and the
    // raw records are unchanged.
    EXPECT_EQ(WriteLayout(again), once);
    EXPECT_EQ(again.records[0].raw.bytes, doc.records[0].raw.bytes);
    EXPECT_EQ(again.records[1].raw.bytes, doc.records[1].raw.bytes);
}

TEST(Extended80, KnownEncodings) {
    struct Case {
        double value;
        const char* bytes;
    } cases[] = {
        {0.0, "\0\0\0\0\0\0\0\0\0\0"},
        {1.0, "\0\0\0\0\0\0\0\x80\xff\x3f"},
        {-2.0, "\0\0\0\0\0\0\0\x80\x00\xc0"},
        {127.0, "\0\0\0\0\0\0\0\xfe\x05\x40"},
    };
    // Each value must encode to its ten listed bytes and decode back from them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t out[10];
        EncodeExtended80(out, c.value);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), std::string(c.bytes, 10));
        EXPECT_DOUBLE_EQ(DecodeExtended80(reinterpret_cast<const uint8_t*>(c.bytes)), c.value);
    }
    const uint8_t inf[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x7f};
    // The bytes named inf decode to 0.0, so the reader never returns a non-finite value for them.
    EXPECT_EQ(DecodeExtended80(inf), 0.0);
}

}  // namespace
}  // namespace zenolt::labels
