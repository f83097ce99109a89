/*
 * Turns layout bytes from a file, a stream or a blob into the Report it points at. LoadFromBytes
 * checks the version word, has ReadLayout fill a LayoutDocument, keeps it in doc_ and passes it to
 * Apply. Apply clears the report and walks the records in order: a report record sets the units
 * and zoom that later bands and elements are converted with, and table definitions fill
 * table_names_. Numbered references are resolved only after that walk. Every failure goes through
 * ReportMessage.
 */
#include "labels/TLayoutLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "labels/LayoutReader.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

// 64 MiB, the cap for layout files, streams and picture files alike.
constexpr size_t kMaxLayoutBytes = 64u << 20;  // far above any layout; refuses runaway input

std::string BareName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

PictureKind KindOf(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // The extension is compared lowercased, so LOGO.JPEG is a JPEG; no extension or an unknown one
    // is taken as a bitmap.
    const std::string ext = dot == std::string::npos ? "" : AsciiLower(name.substr(dot + 1));
    if (ext == "bmp") return PictureKind::kBitmap;
    if (ext == "ico") return PictureKind::kIcon;
    if (ext == "jpg" || ext == "jpeg") return PictureKind::kJpeg;
    if (ext == "wmf") return PictureKind::kWmf;
    if (ext == "emf") return PictureKind::kEmf;
    return PictureKind::kBitmap;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Table definition (kept bytes after the tag): word Len, then 0 pstr256 component name,
// 256 word data source number, 514 pstr256 TableName.
void NoteTable(const std::string& raw, std::map<uint16_t, std::string>* names) {
    // The check covers the name's full reach, since its length byte allows up to 255 characters
    // from offset 515; shorter records are ignored.
    if (raw.size() < 2 + 514 + 256) return;
    const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + 2;
    const uint16_t number = DecodeLE16(p + 256);
    std::string table(reinterpret_cast<const char*>(p + 515), p[514]);
    table = Cp1252ToUtf8(table);
    // Directory and extension are stripped, so C:\data\Disks.db becomes Disks; a later definition
    // with the same number replaces the earlier name.
    table = BareName(table);
    const size_t dot = table.find('.');
    if (dot != std::string::npos) table.resize(dot);
    (*names)[number] = table;
}

}  // namespace

std::string TLayoutLoader::ReportMessage(const std::string& key, const std::string& extra) {
    auto it = RuntimeMessages.find(key);
    std::string text;
    if (it == RuntimeMessages.end()) {
        text = "Unknown Error [" + key + "]";
    } else {
        text = it->second;
        const size_t at = text.find("%s");
        // Only the first %s is replaced, and only when extra is not empty; otherwise the
        // placeholder stays in the text.
        if (!extra.empty() && at != std::string::npos) text.replace(at, 2, extra);
    }
    last_message_ = text;
    if (Messages) Messages->ShowMessage("Error", text, MessageKind::kError);
    return text;
}

bool TLayoutLoader::LoadReport(const std::string& file_name) {
    // Calls OnBusy(true) now and OnBusy(false) on every return below, early failures included.
    struct Busy {
        explicit Busy(const std::function<void(bool)>& f) : f_(f) {
            if (f_) f_(true);
        }
        ~Busy() {
            if (f_) f_(false);
        }
        const std::function<void(bool)>& f_;
    } busy(OnBusy);
    // The name is cut with CutUtf8ToChars to 255 before any check; the cut path is the one tested
    // and named in messages.
    const std::string path = std::string(CutUtf8ToChars(file_name, 255));
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        ReportMessage("Reportfile not found", path);
        return false;
    }
    // With the error_code overload a failed size query yields the largest value, so that case is
    // refused here too.
    if (std::filesystem::file_size(path, ec) > kMaxLayoutBytes) {
        ReportMessage("Error in reportfile", "");
        return false;
    }
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        ReportMessage("Reportfile not found", path);
        return false;
    }
    return LoadFromBytes(bytes);
}

bool TLayoutLoader::LoadFromStream(std::istream& stream) {
    std::string bytes;
    char buf[65536];
    // Stops at end of stream or once more than kMaxLayoutBytes are held, so at most one chunk past
    // the limit is read; what was read still goes to LoadFromBytes.
    while (stream && bytes.size() <= kMaxLayoutBytes) {
        stream.read(buf, sizeof buf);
        bytes.append(buf, size_t(stream.gcount()));
    }
    return LoadFromBytes(bytes);
}

bool TLayoutLoader::LoadFromBlobField(const std::string& bytes) { return LoadFromBytes(bytes); }

bool TLayoutLoader::LoadFromBytes(const std::string& bytes) {
    if (!Report) return false;
    const uint16_t version =
        bytes.size() >= 2 ? DecodeLE16(reinterpret_cast<const uint8_t*>(bytes.data())) : 0;
    // The little-endian first word must be one of three versions; input under two bytes reads as 0
    // and is refused before the report is touched.
    if (version != kVersion1026 && version != kVersion1027 && version != kVersion1028) {
        ReportMessage("Error in reportfile", "");
        return false;  // the report is unchanged
    }
    LayoutDocument doc;
    const Status status = ReadLayout(bytes, &doc);
    // What ReadLayout filled in is applied even when it fails, so the report is replaced and false
    // still follows.
    doc_ = std::move(doc);
    Apply(doc_);
    if (!status.ok()) {
        ReportMessage("Error in reportfile", "");
        return false;
    }
    return true;
}

std::string TLayoutLoader::DataSetNameFor(uint16_t ref, const std::string& by_name,
                                          uint16_t version) const {
    if (ref == 0) return {};
    if (ref == kDataSetByName) return by_name;
    // In version 1028 only the low 14 bits number the table: 0x4005 looks up table 5. A number
    // with no table definition gives an empty name.
    const uint16_t number = version == kVersion1028 ? uint16_t(ref & 0x3FFF) : ref;
    auto it = table_names_.find(number);
    return it == table_names_.end() ? std::string() : it->second;
}

void TLayoutLoader::Apply(const LayoutDocument& doc) {
    TLabelReport& report = *Report;
    // Records before the report record are read in these units, and the field is restored at the
    // end, so loading leaves report.units as it was.
    const Units start_units = report.units;
    report.Clear();
    table_names_.clear();
    PrinterName.clear();
    report.printer_name.clear();
    Units units = start_units;
    uint16_t report_data_set_ref = 0;  // a table definition may follow the report record
    for (const LayoutRecord& rec : doc.records) {
        if (IsElementTag(rec.tag)) {
            ApplyElement(rec.element, units, report.zoom, doc.version);
        } else if (rec.tag == kTagBand) {
            ApplyBand(rec.band, units, report.zoom);
        } else if (rec.tag == kTagReport) {
            units = rec.report.units;
            ApplyReport(rec.report, units);
            report_data_set_ref = rec.report.data_set_ref;
        } else if (rec.tag == kTagTable) {
            NoteTable(rec.raw.bytes, &table_names_);
        } else if (rec.tag == kTagPrinter && SaveLoadPrinterSetup && rec.raw.bytes.size() >= 2) {
            // word Len, then 0 byte bin, 1 int32 copies, 5 pstr256 printer name, 261 bool duplex.
            std::string block = rec.raw.bytes.substr(2);
            // Padding to 262 bytes lets a short printer record read zeros for the fields it lacks.
            block.resize(262, '\0');
            const auto* p = reinterpret_cast<const uint8_t*>(block.data());
            report.output_bin = p[0];
            report.copies = int(int32_t(DecodeLE32(p + 1)));
            PrinterName = Cp1252ToUtf8(block.substr(6, p[5]));
            report.printer_name = PrinterName;
            report.duplex = p[261] != 0;
        } else if (rec.tag == kTagUserBlock && OnLoadReport) {
            std::istringstream stream(rec.user_block);
            OnLoadReport(stream);
        }
    }
    // References by number, now that every band and table definition is there. The report's
    // reference to a table reads like an element's, kind bits included.
    if (report_data_set_ref != 0 && report_data_set_ref != kDataSetByName) {
        // Resolved after the walk so a table definition after the report record is found; a number
        // with no definition leaves the data set name empty.
        report.data_set_name = DataSetNameFor(report_data_set_ref, "", doc.version);
    }
    for (auto& band : report.bands) {
        const LayoutBand& l = band->layout;
        auto find = [&](uint16_t n) { return n ? report.FindBandNum(n) : nullptr; };
        band->child = find(l.child_band_num);
        band->parent = find(l.parent_band_num);
        band->footer = find(l.footer_band_num);
        band->header = find(l.header_band_num);
        band->master = find(l.master_band_num);
        if (band->child == band.get()) band->child = nullptr;  // a band cannot print itself again
    }
    // These two options are set whatever the layout's options said.
    report.options |= kOptionFirstPageHeader | kOptionLastPageFooter;
    report.units = start_units;
}

void TLayoutLoader::ApplyReport(const LayoutReportSetup& s, Units units) {
    TLabelReport& report = *Report;
    // A zoom outside 1..1000 becomes 100; it is set before n converts any length, so the record's
    // own zoom is used.
    report.zoom = s.zoom > 0 && s.zoom <= 1000 ? s.zoom : 100;
    auto n = [&](double v) { return TLabelReport::ToNative(v, units, report.zoom); };
    // 0 keeps the report's own; a number is resolved after the records (Apply).
    if (s.data_set_ref == kDataSetByName) report.data_set_name = s.data_set_name;
    report.frame = s.frame;
    report.options = s.options;
    report.page.bottom_margin = n(s.bottom_margin);
    report.page.columns = s.columns > 0 ? s.columns : 1;
    report.page.column_space = n(s.column_space);
    report.page.left_margin = n(s.left_margin);
    report.page.orientation = s.orientation;
    report.page.paper_size = s.paper_size;
    // Width and length are taken only for Custom paper; other sizes come from the paper-size table
    // in PageWidth and PageLength.
    if (s.paper_size == kPaperCustom) {
        report.page.length = n(s.length);
        report.page.width = n(s.width);
    }
    report.page.right_margin = n(s.right_margin);
    report.page.ruler = s.ruler;
    report.page.top_margin = n(s.top_margin);
    report.copies = s.copies;
    report.duplex = s.duplex;
    report.output_bin = s.output_bin;
    report.title = s.title;
    report.snap_to_grid = s.snap_to_grid;
    report.units = units;
    report.description = s.description;
    report.font = s.font;
}

void TLayoutLoader::ApplyBand(const LayoutBand& b, Units units, int zoom) {
    if (!b.Creates()) return;
    TLabelReport& report = *Report;
    auto band = std::make_unique<TReportBand>();
    band->layout = b;
    band->height = TLabelReport::ToNative(b.height, units, zoom);
    band->width = TLabelReport::ToNative(b.width, units, zoom);
    band->name = b.name;
    // An empty or taken name, compared without case against bands and elements, gets the first
    // free BAND<n>: with BAND1 already used it becomes BAND2.
    if (band->name.empty() || report.NameTaken(band->name)) {
        for (int i = 1;; ++i) {
            const std::string name = "BAND" + std::to_string(i);
            if (!report.NameTaken(name)) {
                band->name = name;
                break;
            }
        }
    }
    report.bands.push_back(std::move(band));
}

void TLayoutLoader::ApplyElement(const LayoutElement& e, Units units, int zoom, uint16_t version) {
    TLabelReport& report = *Report;
    auto element = std::make_unique<TReportElement>();
    element->layout = e;
    element->left = TLabelReport::ToNative(e.header.left, units, zoom);
    element->top = TLabelReport::ToNative(e.header.top, units, zoom);
    element->width = TLabelReport::ToNative(e.header.width, units, zoom);
    element->height = TLabelReport::ToNative(e.header.height, units, zoom);
    // Resolved at once from the table definitions seen so far, unlike the report's own reference.
    element->data_set_name = DataSetNameFor(e.data_set_ref, e.data_set_name, version);
    if (e.kind == kTagImage) {
        if (e.embedded) {
            element->picture = e.picture;
            element->picture_kind = PictureKind::kBitmap;
        } else if (!e.file_name.empty() && !FindPicture(element.get())) {
            ReportMessage("Image not found", e.file_name);
            return;  // the element is dropped
        }
    }
    // FindBandNum sees only bands already applied, so an element attaches only to a band whose
    // record came earlier; otherwise band stays nullptr and the element is kept but never printed.
    if (e.header.band_num != 0) {
        element->band = report.FindBandNum(e.header.band_num);
        if (element->band) element->band->elements.push_back(element.get());
    }
    report.elements.push_back(std::move(element));
}

bool TLayoutLoader::FindPicture(TReportElement* element) {
    const std::string stored = element->layout.file_name;
    const std::string bare = BareName(stored);
    // Tried in order: the stored path, the bare name in the working directory, then the bare name
    // in each PictureDirs entry, with a slash added unless the entry is empty or ends in one.
    std::vector<std::string> candidates = {stored, bare};
    for (const std::string& dir : PictureDirs) {
        candidates.push_back(dir + (dir.empty() || dir.back() == '/' ? "" : "/") + bare);
    }
    std::error_code ec;
    for (const std::string& path : candidates) {
        // The first candidate that is a regular file within kMaxLayoutBytes and reads without
        // error wins; its kind comes from that path's extension.
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) continue;
        if (std::filesystem::file_size(path, ec) > kMaxLayoutBytes) continue;
        if (!ReadWholeFile(path, &element->picture)) continue;
        element->picture_path = path;
        element->picture_kind = KindOf(path);
        return true;
    }
    return false;
}

}  // namespace zenolt::labels
