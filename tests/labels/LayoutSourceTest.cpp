// The readable form: dump and compile give back the same file; mistakes in a source are named.

#include <gtest/gtest.h>

#include "labels/LayoutReader.h"
#include "labels/LayoutSource.h"
#include "labels/LayoutWriter.h"
#include "tests/labels/LayoutBytes.h"

namespace zenolt::labels {
namespace {

TEST(LayoutSource, DumpThenCompileGivesTheSameFile) {
    testing::LayoutBytes b;
    // A 16-byte user block of four I32 values and a 3-byte one; the source checked below must hold
    // a "sheet" record.
    b.Word(1027).Word(58).Word(16).I32(2).I32(5).I32(100).I32(50);
    b.Word(58).Word(3).Raw("abc");
    // A table definition of 1542 zero bytes and a 2-byte reserved block, which the reader keeps as
    // raw bytes.
    b.Word(50).Word(1542).Zeros(1542).Word(254).Word(2).Raw("zz");
    b.Band(1, 2, 50.8, 101.6, "", "DISKNAME <> \"\"");
    b.Word(9).Word(17).Header(1027, 1, 3, 4, 60, 8).Pstr("T").Font("Arial", 14, 1, 0);
    // Four zero bytes, the negative colour, the 0xFFFF word and seven zeros make the 17-byte
    // block.
    b.Zeros(4).I32(-16777201).Word(0xFFFF).Zeros(7).Pstr("DISKNAME").Pstr("").Pstr("Disks");
    b.Word(5).Word(3).Header(1027, 1, 0, 0, 1, 1).Pstr("I").Zeros(3);
    b.Pstr(std::string("\0x.bmp", 6)).I32(3).Raw("BM!");
    b.Word(256);
    LayoutDocument doc;
    ASSERT_TRUE(ReadLayout(b.str(), &doc).ok());
    // Written bytes are compared rather than documents, so the dump and the compile must carry
    // every field that changes the file.
    const std::string bytes = WriteLayout(doc);
    const std::string source = DumpLayoutSource(doc);
    LayoutDocument compiled;
    ASSERT_TRUE(CompileLayoutSource(source, &compiled).ok()) << source;
    EXPECT_EQ(WriteLayout(compiled), bytes);
    EXPECT_NE(source.find("\"record\": \"sheet\""), std::string::npos);
    EXPECT_NE(source.find("\"color\": -16777201"), std::string::npos);  // a system colour
}

// Numbers are written in their shortest exact form, and an inch-based sheet keeps its exact
// pitches through the file and back.
TEST(LayoutSource, NumbersInTheirShortestFormAndExactPitches) {
    // A millimetre sheet whose pitches, 66.675 and 50.8, must come back exactly after a trip
    // through the binary file.
    const char* source = R"({
      "format": "zenolt-layout", "version": 1028,
      "records": [
        {"record": "report", "units": "mm", "leftMargin": 1.9, "topMargin": 12.7},
        {"record": "sheet", "columns": 3, "rows": 5, "columnPitch": 66.675, "rowPitch": 50.8},
        {"record": "band", "bandNum": 1, "bandType": "detail", "height": 50.8, "width": 63.5}
      ]})";
    LayoutDocument doc;
    ASSERT_TRUE(CompileLayoutSource(source, &doc).ok());
    const std::string bytes = WriteLayout(doc);
    LayoutDocument read;
    ASSERT_TRUE(ReadLayout(bytes, &read).ok());
    // Source to bytes to document to source, so the dump sees only what survived the file.
    const std::string dumped = DumpLayoutSource(read);
    // The adjustable fields are written even at their defaults; the paper by its name.
    for (const char* field : {"\"paperSize\": \"Letter\"", "\"topMargin\": 12.7",
                              "\"rightMargin\": 12.7", "\"bottomMargin\": 12.7"}) {
        EXPECT_NE(dumped.find(field), std::string::npos) << field << " in\n" << dumped;
    }
    // Each value whole, not the first digits of a longer one.
    for (const std::string text : {"\"leftMargin\": 1.9", "\"columnPitch\": 66.675",
                                   "\"rowPitch\": 50.8", "\"height\": 50.8", "\"width\": 63.5"}) {
        const size_t at = dumped.find(text);
        ASSERT_NE(at, std::string::npos) << text << " in\n" << dumped;
        // The value must end at the next character. Written as 1.9000000000000001, find would
        // still match "1.9", but the next character would be a digit, not a comma or line end.
        EXPECT_TRUE(dumped[at + text.size()] == ',' || dumped[at + text.size()] == '\n') << text;
    }
    LayoutDocument again;
    ASSERT_TRUE(CompileLayoutSource(dumped, &again).ok());
    // The dumped text compiles to the same bytes as the original source.
    EXPECT_EQ(WriteLayout(again), bytes);
}

TEST(LayoutSource, FieldsByNameAndDefaults) {
    // paperSize is given as the number 27 together with a width and a length.
    const char* source = R"({
      "format": "zenolt-layout", "version": 1028,
      "records": [
        {"record": "report", "units": "mm", "paperSize": 27, "width": 70, "length": 70},
        {"record": "band", "bandNum": 1, "bandType": "detail", "height": 70, "width": 70},
        {"record": "dataText", "header": {"bandNum": 1, "left": 2, "top": 3, "width": 50,
         "height": 6}, "font": {"name": "Arial", "size": 12, "style": 1, "color": "#FF0000"},
         "alignment": "center", "dataSetRef": 65535, "dataSet": "Disks", "dataField": "DISKNAME"}
      ]})";
    LayoutDocument doc;
    ASSERT_TRUE(CompileLayoutSource(source, &doc).ok());
    ASSERT_EQ(doc.records.size(), 3u);
    const LayoutElement& e = doc.records[2].element;
    EXPECT_EQ(doc.records[2].tag, kTagDBText);
    EXPECT_EQ(e.alignment, Alignment::kCenter);
    // "#FF0000" is written red first but stored with red in the low byte, giving 0x0000FF.
    EXPECT_EQ(e.font.color, 0x0000FF);  // 0x00BBGGRR
    EXPECT_EQ(e.font.size, 12);
    EXPECT_DOUBLE_EQ(e.header.width, 50);
    // enabled is absent from the source, so true here comes from the compiler's default.
    EXPECT_TRUE(e.header.enabled);
    // The number 27 from the source is expected to compile to kPaperCustom.
    EXPECT_EQ(doc.records[0].report.paper_size, kPaperCustom);
}

// The fill and outline styles of a shape by name; files written before hold numbers, read
// still, and a style past the named ones keeps its number.
TEST(LayoutSource, BrushAndPenStylesByNameAndAsNumbers) {
    // As in the name lists of the error messages below, clear is 1 and diagCross 7 for brushes,
    // and dashDot is 3 and clear 5 for pens. Numbers 4 and 2 dump as fDiagonal and dot, while 9
    // and 200, past the named ones, dump as numbers.
    struct Case {
        const char* fields;
        uint8_t brush, pen;
        const char* dumped;  // the fields as written back
    } const cases[] = {
        {R"("brushStyle": "clear", "penStyle": "dashDot")", 1, 3,
         R"("brushStyle": "clear",)"
         "\n"
         R"(      "penStyle": "dashDot")"},
        {R"("brushStyle": "diagCross", "penStyle": "clear")", 7, 5,
         R"("brushStyle": "diagCross",)"
         "\n"
         R"(      "penStyle": "clear")"},
        {R"("brushStyle": 4, "penStyle": 2)", 4, 2,
         R"("brushStyle": "fDiagonal",)"
         "\n"
         R"(      "penStyle": "dot")"},
        {R"("brushStyle": 9, "penStyle": 200)", 9, 200,
         R"("brushStyle": 9,)"
         "\n"
         R"(      "penStyle": 200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The source holds only "records", with no format or version, and still compiles.
        const std::string source =
            std::string(R"({"records": [{"record": "shape", "shape": "circle", )") + c.fields +
            "}]}";
        LayoutDocument doc;
        ASSERT_TRUE(CompileLayoutSource(source, &doc).ok()) << source;
        ASSERT_EQ(doc.records.size(), 1u);
        EXPECT_EQ(doc.records[0].element.brush_style, c.brush);
        EXPECT_EQ(doc.records[0].element.pen_style, c.pen);
        const std::string dumped = DumpLayoutSource(doc);
        EXPECT_NE(dumped.find(c.dumped), std::string::npos) << dumped;
        LayoutDocument again;
        ASSERT_TRUE(CompileLayoutSource(dumped, &again).ok()) << dumped;
        // Whether a style came by name or by number, the dumped source compiles to the same bytes.
        EXPECT_EQ(WriteLayout(again), WriteLayout(doc));
    }
    // The defaults (solid) are left out.
    LayoutDocument solid;
    ASSERT_TRUE(
        CompileLayoutSource(
            R"({"records": [{"record": "shape", "brushStyle": "solid", "penStyle": 0}]})", &solid)
            .ok());
    // "Style" appears nowhere in the dump, so neither field is written at solid, whether it came
    // as a name (brush) or as 0 (pen).
    EXPECT_EQ(DumpLayoutSource(solid).find("Style"), std::string::npos);
}

// Each case gives a substring the message must contain, so the wording can grow around it. The
// limits shown include 70000 for bandNum and 256 for penStyle, and kept records are checked both
// for being whole and for having a tag that can be kept.
TEST(LayoutSource, MistakesAreNamed) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"{", "JSON line 1"},
        {R"({"records": [{"record": "bnad"}]})", "unknown record \"bnad\""},
        {R"({"records": [{"record": "band", "hieght": 3}]})", "unknown field \"hieght\""},
        {R"({"records": [{"record": "band", "bandNum": 70000}]})", "\"bandNum\" must be"},
        {R"({"records": [{"record": "band", "height": "tall"}]})", "\"height\" must be a number"},
        // A bad name lists the good ones.
        {R"({"records": [{"record": "label", "alignment": "middle"}]})",
         "\"alignment\" must be one of left, right, center"},
        {R"({"records": [{"record": "report", "paperSize": "A7"}]})",
         "\"paperSize\" must be one of Default, Letter,"},
        {R"({"records": [{"record": "shape", "brushStyle": "dotted"}]})",
         "\"brushStyle\" must be one of solid, clear, horizontal, vertical, fDiagonal, "
         "bDiagonal, cross, diagCross"},
        {R"({"records": [{"record": "shape", "penStyle": "dotted"}]})",
         "\"penStyle\" must be one of solid, dash, dot, dashDot, dashDotDot, clear"},
        {R"({"records": [{"record": "shape", "penStyle": 256}]})",
         "\"penStyle\" must be a whole number from 0 to 255"},
        // A character a layout file cannot hold is named with its field, not stored as "?".
        {R"({"records": [{"record": "label", "text": "Backup \u2192 Shelf"}]})",
         "\"text\" holds \"\u2192\""},
        {R"({"records": [{"record": "report", "description": ["ok", "\u0416"]}]})",
         "\"description\" holds"},
        {R"({"records": [{"record": "label", "font": {"nmae": "x"}}]})", "unknown field \"nmae\""},
        {R"({"records": [{"record": "kept", "tag": 50, "hex": "00"}]})", "not one whole record"},
        {R"({"records": [{"record": "kept", "tag": 101, "hex": ""}]})", "not a record kept"},
        {R"({"records": [{"record": "userBlock", "hex": "0g"}]})", "must be hex"},
        {R"({"version": 1000, "records": []})", "version must be"},
        {R"({"records": {}})", "\"records\" must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        LayoutDocument doc;
        const Status s = CompileLayoutSource(c.source, &doc);
        // ASSERT_FALSE stops the whole test at the first source that compiles, since an ok status
        // carries no message to search.
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

}  // namespace
}  // namespace zenolt::labels
