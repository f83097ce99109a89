/*
 * Draws a label report onto any page target (image, paged device or recorded picture) by mapping
 * layout units, 254 to the inch, onto device pixels. ReportRenderer::Run marks the report as
 * running, then builds a RenderPass. The pass opens the first page, prints the detail bands once
 * for each undeleted record of the main data set, then the summary bands, and closes the last
 * page. Page headers, titles and footers are printed as pages open and close, and bands move down
 * a page column by column. Text is broken into lines by unhinted 96-dpi reference metrics rather
 * than the device's own, so every output wraps the same words onto the same lines.
 */
#include "labels/ReportRenderer.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QImageReader>
#include <QRegularExpression>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "labels/Expression.h"
#include "labels/LabelSheet.h"
#include "labels/TextPlacement.h"
#include "labels/WmfPicture.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

// Reference resolution: frame and pen widths, font heights, picture pixels and line breaking are
// all worked in pixels at this dpi, then scaled to the device.
constexpr double kScreenDpi = 96.0;

// A non-negative value holds red in the low byte, then green, then blue, so 0x0000FF gives red and
// 0xFF0000 gives blue; a negative value names a system colour by its low byte.
QColor ToQColor(int32_t c) {
    if (c < 0) {
        // System colours: window background is white, window text black; others as grey.
        const int index = c & 0xFF;
        if (index == 5 || index == 15) return Qt::white;
        if (index == 8 || index == 18) return Qt::black;
        return QColor(192, 192, 192);
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Codes 1 to 5 pick a dash style; 0 and any unknown code draw solid. Code 5 draws nothing, and
// DrawFrame skips such a frame entirely.
Qt::PenStyle ToPenStyle(uint8_t s) {
    switch (s) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        case 5:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}

// Code 1 means no fill; 0 and any unknown code fill solid.
Qt::BrushStyle ToBrushStyle(uint8_t s) {
    switch (s) {
        case 1:
            return Qt::NoBrush;
        case 2:
            return Qt::HorPattern;
        case 3:
            return Qt::VerPattern;
        case 4:
            return Qt::FDiagPattern;
        case 5:
            return Qt::BDiagPattern;
        case 6:
            return Qt::CrossPattern;
        case 7:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Each factor is device pixels per layout unit, with 254 units to the inch. At 300 dpi the factor
// is about 1.1811, so 1000 units (one tenth of 254 mm per 100) become about 1181 pixels.
DeviceMapping DeviceMapping::ForDpi(double dpi_x, double dpi_y, int32_t left_offset,
                                    int32_t top_offset) {
    DeviceMapping m;
    m.x_factor = dpi_x / 254;
    m.y_factor = dpi_y / 254;
    m.left_offset = left_offset;
    m.top_offset = top_offset;
    return m;
}
// Positions subtract the offset before scaling, so the unit at left_offset lands on pixel 0; W and
// H scale sizes without any offset.
int DeviceMapping::X(double v) const { return RoundHalfEven((v - left_offset) * x_factor); }
int DeviceMapping::Y(double v) const { return RoundHalfEven((v - top_offset) * y_factor); }
int DeviceMapping::W(double v) const { return RoundHalfEven(v * x_factor); }
int DeviceMapping::H(double v) const { return RoundHalfEven(v * y_factor); }

// Lowering the offset moves drawing forward. With calibration_x 20 and left_offset 0, the offset
// becomes -20, so X(0) is 20 units' worth of pixels to the right.
DeviceMapping CalibratedMapping(DeviceMapping map, const TLabelReport& report) {
    // The page's origin moves the other way.
    map.left_offset -= RoundHalfEven(report.calibration_x);
    map.top_offset -= RoundHalfEven(report.calibration_y);
    return map;
}

// Both sizes are held at one pixel or more, so an empty paper still gives a valid image.
ImagePageTarget::ImagePageTarget(int width_px, int height_px, double dpi)
    : width_(std::max(1, width_px)), height_(std::max(1, height_px)), dpi_(dpi) {}

ImagePageTarget::~ImagePageTarget() { delete painter_; }

QPainter* ImagePageTarget::BeginPage() {
    // Each page is a fresh white image, so anything not painted stays white.
    QImage page(width_, height_, QImage::Format_RGB32);
    page.fill(Qt::white);
    // QImage stores resolution per metre. For example, 300 dpi gives 300 / 0.0254, about 11811
    // dots per metre.
    const int dpm = int(std::lround(dpi_ / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    pages_.push_back(page);
    // The painter works on the vector's last image. EndPage has to come before the next BeginPage,
    // because push_back may move the stored images.
    painter_ = new QPainter(&pages_.back());
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    return painter_;
}

// Deleting the painter ends painting on the current image, which then stays in pages_.
void ImagePageTarget::EndPage() {
    delete painter_;
    painter_ = nullptr;
}

ReportRenderer::ReportRenderer(const TLabelReport& report, const DataSetRegistry& data)
    : report_(report), data_(data) {
    // The date is fixed once per renderer as an ISO string. Every run reuses it for date system
    // data and for expressions.
    today = QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// Matches case-insensitively and maps common Windows families to metric-compatible Liberation
// faces; an empty name gets the sans face. Any other name is passed through as written.
QString ReportRenderer::FamilyFor(const std::string& family) {
    const std::string f = AsciiLower(family);
    if (f.empty() || f == "arial" || f == "helvetica" || f == "ms sans serif" || f == "tahoma" ||
        f == "verdana") {
        return "Liberation Sans";
    }
    if (f == "times new roman" || f == "times" || f == "ms serif") return "Liberation Serif";
    if (f == "courier new" || f == "courier") return "Liberation Mono";
    return Q(family);
}

namespace {

// Reports in a run: a band handler that starts a second run of the same report is refused.
class RunningMark {
public:
    // insert reports false when the same report object is already in a run, anywhere in the
    // process, so held_ stays false.
    explicit RunningMark(const TLabelReport& report) : report_(report) {
        std::lock_guard<std::mutex> lock(Mutex());
        held_ = Running().insert(&report_).second;
    }
    ~RunningMark() {
        // A refused mark removes nothing, so the outer run's entry stays in place until that run
        // ends.
        if (!held_) return;
        std::lock_guard<std::mutex> lock(Mutex());
        Running().erase(&report_);
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
    bool held() const { return held_; }

private:
    // One set and one mutex are shared by every thread; entries are keyed by the report's address,
    // not by its content.
    static std::set<const TLabelReport*>& Running() {
        static std::set<const TLabelReport*> running;
        return running;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    const TLabelReport& report_;
    bool held_ = false;
};

// Text measured for layout: without hinting, scaled to the font's size in 96-dpi reference
// pixels. Every device breaks lines and places columns by these widths, so the print, the PDF,
// every PNG and the preview agree. Widths are taken at 64 px, the largest size whose glyph
// metrics the font engine keeps (above it every measurement loads each glyph again); unhinted
// advances are exact at any size. The line height comes from a size where rounding the font's
// ascent and descent to whole pixels does not count.
struct ReferenceMetrics {
    static constexpr double kWidthPx = 64;
    static constexpr double kHeightPx = 1000;
    // Measurements of one face (family, weight, slant), the same for every size of it.
    struct Face {
        QFontMetricsF widths;
        double height = 0;  // line height at kHeightPx
    };
    ReferenceMetrics(const QFont& device_font, const LayoutFont& lf, double zoom)
        : face(FaceOf(device_font)) {
        // A positive size in points wins. Otherwise a negative height in 96-dpi pixels is
        // converted, so -16 becomes 12 pt; otherwise 10 pt is used. Zoom in percent then scales
        // the result.
        const double points =
            (lf.size > 0 ? lf.size : (lf.height < 0 ? -lf.height * 72.0 / kScreenDpi : 10)) * zoom /
            100.0;
        ref_px = std::max(0.01, points * kScreenDpi / 72.0);
        // At 12 pt and zoom 100, ref_px is 16, so to_ref is 16 / 64 = 0.25: widths measured at 64
        // px are scaled down by four.
        to_ref = ref_px / kWidthPx;
    }
    // Resolving a font is dearer than laying out a label, so each face is resolved once a thread.
    static const Face& FaceOf(const QFont& device_font) {
        // The measuring font drops underline, strike-out and hinting and uses the fixed 64-px
        // size. Its key is therefore the same for a face at any device size or zoom, and one cache
        // entry serves them all.
        QFont w = device_font;
        w.setPixelSize(int(kWidthPx));
        w.setUnderline(false);
        w.setStrikeOut(false);
        w.setHintingPreference(QFont::PreferNoHinting);
        // The cache belongs to the thread, so no lock is needed. Its entries live until it is
        // cleared past 64 faces.
        thread_local auto* faces = new std::map<QString, std::unique_ptr<Face>>;
        if (faces->size() > 64) faces->clear();  // a damaged layout naming font after font
        auto& slot = (*faces)[w.key()];
        if (!slot) {
            QFont h = device_font;
            h.setPixelSize(int(kHeightPx));
            // The line height is taken at 1000 px, from the device font with only its size
            // changed.
            slot.reset(new Face{QFontMetricsF(w), QFontMetricsF(h).height()});
        }
        return *slot;
    }
    // A string 200 px wide at 64 px and to_ref 0.25 measures 50 reference pixels.
    double Width(const QString& s) const { return face.widths.horizontalAdvance(s) * to_ref; }
    // The 1000-px height is scaled down to the font's size. For example, a height of 1150 with
    // ref_px 16 gives 18.4 reference pixels.
    double Height() const { return face.height * ref_px / kHeightPx; }
    // The width arrives in reference pixels and is turned back into measuring pixels before
    // eliding.
    QString Elided(const QString& s, double width) const {
        return face.widths.elidedText(s, Qt::ElideRight, width / to_ref);
    }
    const Face& face;
    double ref_px = 1;  // the font's size in reference pixels
    double to_ref = 1;  // reference pixels per measuring pixel
};

// One run of a report: its state (the ReportRun the band handlers see, the column, the open
// page), the device it draws on, and the drawing. The report itself is only read.
class RenderPass {
public:
    RenderPass(const TLabelReport& report, const DataSetRegistry& data, const std::string& today,
               PageTarget& target, const DeviceMapping& mapping,
               std::vector<std::string>& warnings);
    Status Run();
    int pages() const { return run_.page_number; }

private:
    void StartPage();
    void EndPage(bool last);
    void NextColumn();
    void PrintBand(const TReportBand& band, int child_depth = 0);
    bool LayoutCondition(const TReportBand& band);
    void PrintElement(const TReportElement& e, const TReportBand& band);
    void DrawText(const TReportElement& e, const std::string& text, const TReportBand& band);
    void DrawRotated(const TReportElement& e, const std::string& text);
    void DrawFileList(const TReportElement& e);
    void DrawPicture(const TReportElement& e, const std::string& bytes, PictureKind kind);
    void DrawShape(const TReportElement& e);
    void DrawFrame(const LayoutFrame& frame, const QRect& rect);
    QFont DeviceFont(const LayoutFont& font) const;
    std::string FieldText(const TReportElement& e, const std::string& field) const;
    LabelDataSet* DataSetFor(const TReportElement& e) const;
    FieldLookup Lookup() const;
    void Warn(const std::string& text);

    const TLabelReport& report_;
    const DataSetRegistry& data_;
    const std::string& today_;
    PageTarget& target_;
    // Calibration is applied once, in the constructor, so every X and Y in the pass already
    // includes the report's calibration shift.
    const DeviceMapping map_;
    QPainter* painter_ = nullptr;
    ReportRun run_;
    // A band that asks not to print on the last page needs a summary band to mark that page;
    // a report without one gets it for the run.
    std::unique_ptr<TReportBand> summary_;
    std::vector<const TReportBand*> bands_;  // the report's bands, then the run's summary band
    // Columns count from 1 up to report_.page.columns.
    int column_ = 1;
    // Y at which each new column starts on the current page: below the page headers, but not below
    // the title.
    int32_t column_top_ = 0;
    // Set once a summary band prints, so page footers marked not_on_last_page are left out from
    // then on.
    bool last_page_ = false;
    bool page_open_ = false;
    double stretch_ = 0;  // extra height an AutoStretch element asked of its band
    Status walk_error_;   // the first data set that could not be walked stops the run
    std::vector<std::string>& warnings_;
};

// The mapping is calibrated here. bands_ lists the report's bands in their order, so every later
// loop prints bands in layout order.
RenderPass::RenderPass(const TLabelReport& report, const DataSetRegistry& data,
                       const std::string& today, PageTarget& target, const DeviceMapping& mapping,
                       std::vector<std::string>& warnings)
    : report_(report),
      data_(data),
      today_(today),
      target_(target),
      map_(CalibratedMapping(mapping, report)),
      warnings_(warnings) {
    // A single scan notes whether any band asks not to print on the last page and whether a
    // summary band already exists.
    bool need_summary = false, has_summary = false;
    for (const auto& band : report_.bands) {
        bands_.push_back(band.get());
        need_summary = need_summary || band->layout.not_on_last_page;
        has_summary = has_summary || band->Type() == BandType::kSummary;
    }
    // The synthetic summary band draws nothing itself. Printing it only sets last_page_ through
    // LayoutCondition, and PrintBand never fills it with colour.
    if (need_summary && !has_summary) {
        summary_ = std::make_unique<TReportBand>();
        summary_->layout.band_type = BandType::kSummary;
        summary_->height = 2;
        summary_->name = "__summary";
        bands_.push_back(summary_.get());
    }
}

// The order is fixed: first page with its headers and title, one pass of detail bands per record,
// summary bands, then the last page's close. A walk error anywhere stops the loop at the next
// record.
Status RenderPass::Run() {
    run_.CurrentX = RoundHalfEven(report_.page.left_margin);
    StartPage();
    LabelDataSet* main = data_.Find(report_.data_set_name);
    // Detail bands marked special are left to other code paths and never print per record.
    auto detail_bands = [this] {
        for (const TReportBand* band : bands_) {
            if (band->Type() == BandType::kDetail && !band->layout.special) PrintBand(*band);
        }
    };
    if (main) {
        main->First();
        // walk_error_ is also set by DrawFileList, so a file list that fails to read stops the
        // record walk too.
        while (!main->Eof() && walk_error_.ok()) {
            if (!main->Deleted()) {
                // The count rises before the bands print, so band handlers and the DetailNo system
                // data see 1 for the first record.
                ++run_.detail_count;
                detail_bands();
            }
            main->Next();
        }
        // A walk that ended cleanly still reports the data set's own status, for example a read
        // error found at the end.
        if (walk_error_.ok()) walk_error_ = main->status();
        // An empty data set prints its detail bands once with detail_count still 0, but only when
        // the report asks for it.
        if (run_.detail_count == 0 && report_.print_if_empty && walk_error_.ok()) detail_bands();
    } else {
        // No data set of that name: the bands print once.
        ++run_.detail_count;
        // detail_count becomes 1 so that counters on that single print show 1.
        detail_bands();
    }
    if (walk_error_.ok()) {
        for (const TReportBand* band : bands_) {
            if (band->Type() == BandType::kSummary) PrintBand(*band);
        }
        EndPage(true);
    } else {
        // A data set that could not be read stops the run: the page ends as it is.
        target_.EndPage();
        page_open_ = false;
    }
    // The painter belonged to the closed page, so no pointer to it outlives the run.
    painter_ = nullptr;
    return walk_error_;
}

// The font size is worked out in device pixels from points: pixels = points × dpi / 72. For
// example, 12 pt at 300 dpi gives 50 px; zoom 50 would give 25 px.
QFont RenderPass::DeviceFont(const LayoutFont& font) const {
    QFont f(ReportRenderer::FamilyFor(font.name));
    // Size in points wins over the height; the zoom scales both.
    double points =
        font.size > 0 ? font.size : (font.height < 0 ? -font.height * 72.0 / kScreenDpi : 10);
    points = points * report_.zoom / 100.0;
    const double pixels = points * map_.y_factor * 254 / 72.0;
    // A damaged size cannot ask the font engine for glyphs metres high.
    f.setPixelSize(int(std::clamp(std::lround(pixels), 1L, 20000L)));
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out; any combination is allowed.
    f.setBold(font.style & 1);
    f.setItalic(font.style & 2);
    f.setUnderline(font.style & 4);
    f.setStrikeOut(font.style & 8);
    return f;
}

LabelDataSet* RenderPass::DataSetFor(const TReportElement& e) const {
    // An element without a data set of its own (reference 0, or one that found none) has none:
    // it does not borrow the report's.
    if (e.data_set_name.empty()) return nullptr;
    return data_.Find(e.data_set_name);
}

// Repeated text is kept once, so a missing field met on every record warns only once per run.
void RenderPass::Warn(const std::string& text) {
    if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) {
        warnings_.push_back(text);
    }
}

// Gives an empty string when the element has no data set or its data set is past the end; trailing
// blanks are trimmed.
std::string RenderPass::FieldText(const TReportElement& e, const std::string& field) const {
    LabelDataSet* ds = DataSetFor(e);
    if (!ds || ds->Eof()) return {};
    return std::string(TrimTrailingBlanks(ds->Text(field)));
}

// The returned lookup captures the pass, so it must not be used after the pass is gone.
FieldLookup RenderPass::Lookup() const {
    return [this](const std::string& set, const std::string& field) -> std::optional<std::string> {
        LabelDataSet* ds = data_.Find(set.empty() ? report_.data_set_name : set);
        // With no set named and no report data set found, the first registered data set that has
        // the field answers.
        if (!ds && set.empty()) {
            for (LabelDataSet* s : data_.all()) {
                if (s->HasField(field)) {
                    ds = s;
                    break;
                }
            }
        }
        // A missing data set or field gives no value, so expressions can tell it apart from an
        // empty field, which returns an empty string.
        if (!ds || !ds->HasField(field)) return std::nullopt;
        return ds->Eof() ? std::string() : ds->Text(field);
    };
}

// The band's expression is checked first, and the page rules only when it passes. A band with
// start 2 and step 2 prints on pages 2, 4, 6 and so on; an end of 0 means no end.
bool RenderPass::LayoutCondition(const TReportBand& band) {
    bool print = EvaluateCondition(band.layout.expression, Lookup());
    const LayoutBand& l = band.layout;
    if (print && (l.start_page_num || l.end_page_num || l.page_step || l.not_on_first_page)) {
        const int start = l.start_page_num ? l.start_page_num : 1;
        const int end = l.end_page_num ? l.end_page_num : 9999999;
        const int step = l.page_step ? l.page_step : 1;
        const int page = run_.page_number;
        print = page >= start && page <= end && (page - start) % step == 0;
        if (l.not_on_first_page && page == 1) print = false;
    }
    // A printed summary marks the last page. Summary bands print before EndPage(true), so that
    // page's footers see the mark.
    if (print && band.Type() == BandType::kSummary) last_page_ = true;
    if (print && band.Type() == BandType::kPageFooter && l.not_on_last_page && last_page_) {
        print = false;
    }
    return print;
}

// Any open page is closed first, with its footers, as a page that is not the last. The page number
// rises before the headers print, so they show the new number.
void RenderPass::StartPage() {
    if (page_open_) EndPage(false);
    painter_ = target_.BeginPage();
    page_open_ = true;
    ++run_.page_number;
    run_.CurrentY = RoundHalfEven(report_.page.top_margin);
    for (const TReportBand* band : bands_) {
        // Page headers print on page 1 only when the report's option asks for it.
        if (band->Type() == BandType::kPageHeader &&
            (run_.page_number > 1 || (report_.options & kOptionFirstPageHeader))) {
            PrintBand(*band);
        }
    }
    // The column top is taken after the headers but before the title, so later columns on page 1
    // start beside the title.
    column_top_ = run_.CurrentY;
    if (run_.page_number == 1) {
        for (const TReportBand* band : bands_) {
            if (band->Type() == BandType::kTitle) PrintBand(*band);
        }
    }
}

// Footers are placed from the bottom of the page, not where the run stands. On the last page they
// print only with kOptionLastPageFooter.
void RenderPass::EndPage(bool last) {
    if (!page_open_) return;
    if (!last || (report_.options & kOptionLastPageFooter)) {
        for (const TReportBand* band : bands_) {
            if (band->Type() == BandType::kPageFooter) {
                // For example, a page length of 2970, a bottom margin of 100 and a band height of
                // 150 put the footer at Y 2720.
                run_.CurrentY =
                    RoundHalfEven(report_.PageLength() - report_.page.bottom_margin - band->height);
                PrintBand(*band);
            }
        }
    }
    target_.EndPage();
    painter_ = nullptr;
    page_open_ = false;
}

// Past the last column a new page opens at the left margin. Otherwise X moves one column width to
// the right and Y goes back to the column top.
void RenderPass::NextColumn() {
    if (column_ >= report_.page.columns) {
        column_ = 1;
        run_.CurrentX = RoundHalfEven(report_.page.left_margin);
        StartPage();
        return;
    }
    double width = 0;
    for (const TReportBand* band : bands_) {
        if (band->Type() == BandType::kDetail) {
            width = band->width;
            break;
        }
    }
    // The column width is the first detail band's width. With a left margin of 50, width 600 and
    // spacing 30, column 2 starts at 680.
    run_.CurrentX += RoundHalfEven(width + report_.page.column_space);
    run_.CurrentY = column_top_;
    ++column_;
}

// The BeforePrint handler runs only if the band is enabled and its condition passes, and it can
// still refuse the band through print. AfterPrint runs whether or not the band printed.
void RenderPass::PrintBand(const TReportBand& band, int child_depth) {
    bool print = band.layout.enabled;
    if (print) {
        // The layout's condition first; the band's own handler only when it lets the band print.
        print = LayoutCondition(band);
        if (print && band.BeforePrint) band.BeforePrint(band, run_, print);
    }
    if (print) {
        const BandType t = band.Type();
        const bool movable = t != BandType::kTitle && t != BandType::kPageHeader &&
                             t != BandType::kPageFooter && t != BandType::kOverlay;
        // Titles, headers, footers and overlays keep their place. Only other bands can force a new
        // page or column.
        if (movable && band.layout.force_new_page) {
            const int32_t x = run_.CurrentX;
            StartPage();
            // A forced page keeps the column's X, so the band prints in the same column on the new
            // page.
            run_.CurrentX = x;
        } else if (movable && band.layout.force_new_column) {
            NextColumn();
        }
        // No fit test: a band prints where the run stands, so a label whose slot reaches into
        // the bottom margin prints in its slot rather than on the next column or page.
        const int32_t x = run_.CurrentX, y = run_.CurrentY;
        // Band corners in device pixels: the right and bottom edges stop a pixel short of where
        // the neighbouring band begins.
        const QRect rect(QPoint(map_.X(x), map_.Y(y)),
                         QPoint(map_.X(x + band.width) - 1, map_.Y(y + band.height - 1) - 1));
        // White (0xFFFFFF) means no fill.
        if (band.layout.color != 0xFFFFFF && &band != summary_.get()) {
            painter_->fillRect(rect, ToQColor(band.layout.color));
        }
        // Each band starts with no stretch; elements raise it and the band's height grows by the
        // largest request.
        stretch_ = 0;
        for (TReportElement* e : band.elements) {
            if (e->layout.header.enabled) PrintElement(*e, band);
        }
        DrawFrame(band.layout.frame, rect);
        // The run moves down by the band's height plus any stretch. For example, height 100 with
        // stretch 37.4 moves down 137 units.
        run_.CurrentY = y + RoundHalfEven(band.height + stretch_);
    }
    if (band.AfterPrint) band.AfterPrint(band);
    // Child bands of a damaged file may form a loop: a chain longer than any layout has ends.
    constexpr int kMaxChildChain = 32;
    // A child prints only when its parent printed, up to 32 levels deep.
    if (print && band.child && child_depth < kMaxChildChain)
        PrintBand(*band.child, child_depth + 1);
}

void RenderPass::PrintElement(const TReportElement& e, const TReportBand& band) {
    const LayoutElement& l = e.layout;
    switch (l.kind) {
        case kTagLabel:
            DrawText(e, l.text, band);
            break;
        case kTagExpr: {
            // An expression with no value draws as empty text. The warning is given only when
            // there was an expression to evaluate.
            auto v = EvaluateExpression(l.expression, Lookup(), today_);
            if (!v && !l.expression.empty()) {
                Warn("element " + l.name + ": the expression \"" + l.expression +
                     "\" has no value");
            }
            DrawText(e, v ? v->ToText() : std::string(), band);
            break;
        }
        case kTagSysData: {
            std::string value;
            // The time is taken when the element draws, as hours and minutes, so it may differ
            // from page to page.
            const std::string time = QTime::currentTime().toString("HH:mm").toStdString();
            switch (l.system_data) {
                case SystemData::kTime:
                    value = time;
                    break;
                case SystemData::kDate:
                    value = today_;
                    break;
                case SystemData::kDateTime:
                    value = today_ + " " + time;
                    break;
                case SystemData::kPageNumber:
                    value = std::to_string(run_.page_number);
                    break;
                case SystemData::kReportTitle:
                    value = report_.title;
                    break;
                case SystemData::kDetailCount:
                // Both counters show the number of records reached so far, not a total known in
                // advance.
                case SystemData::kDetailNo:
                    value = std::to_string(run_.detail_count);
                    break;
            }
            // The element's own text is a prefix, for example "Page " before the page number.
            DrawText(e, l.text + value, band);
            break;
        }
        case kTagMemo: {
            std::string text;
            // Memo lines are joined with CR, which DrawText treats as a forced line break.
            for (size_t i = 0; i < l.lines.size(); ++i) text += (i ? "\r" : "") + l.lines[i];
            DrawText(e, text, band);
            break;
        }
        case kTagDBText: {
            if (LabelDataSet* ds = DataSetFor(e); ds && !ds->HasField(l.data_field)) {
                Warn("element " + l.name + ": " + ds->Name() + " has no field \"" + l.data_field +
                     "\"");
            }
            std::string text = FieldText(e, l.data_field);
            // Only the exact texts "0" and "0.0" are blanked; "0.00" still prints.
            if (l.blank_if_zero && (text == "0" || text == "0.0")) text.clear();
            DrawText(e, text, band);
            break;
        }
        case kTagDBRotateLabel: {
            // The named field wins. With no field named, the element's fixed text is turned.
            const std::string text = l.data_field.empty() ? l.text : FieldText(e, l.data_field);
            DrawRotated(e, text);
            break;
        }
        case kTagDBFileRectangle:
            DrawFileList(e);
            break;
        case kTagImage:
            DrawPicture(e, e.picture, e.picture_kind);
            break;
        case kTagDBImage: {
            LabelDataSet* ds = DataSetFor(e);
            // The picture format is left for QImage to detect from the field's bytes.
            if (ds && !ds->Eof()) DrawPicture(e, ds->Bytes(l.data_field), PictureKind::kNone);
            break;
        }
        case kTagShape:
            DrawShape(e);
            break;
        // Any other kind draws nothing.
        default:
            break;
    }
}

// A frame needs at least one side and a visible style. Each side is drawn on the edge pixels of r.
void RenderPass::DrawFrame(const LayoutFrame& f, const QRect& r) {
    if (!(f.top || f.bottom || f.left || f.right) || f.style == 5) return;
    // The frame width counts 96-dpi pixels. For example, width 2 at 300 dpi becomes 6.25 device
    // pixels, and the pen is never thinner than 1.
    QPen pen(ToQColor(f.color));
    pen.setStyle(ToPenStyle(f.style));
    // Frame width in screen pixels, as the layout editor shows it.
    pen.setWidthF(std::max(1.0, f.width * map_.x_factor * 254 / kScreenDpi));
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);  // crisp lines on whole pixels
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    if (f.top) painter_->drawLine(r.topLeft(), r.topRight());
    if (f.bottom) painter_->drawLine(r.bottomLeft(), r.bottomRight());
    if (f.left) painter_->drawLine(r.topLeft(), r.bottomLeft());
    if (f.right) painter_->drawLine(r.topRight(), r.bottomRight());
    painter_->restore();
}

// Lines are worked out with reference metrics but drawn with the device font's metrics.
// AutoStretch text that overflows the band records in stretch_ the extra height the band must
// take.
void RenderPass::DrawText(const TReportElement& e, const std::string& text,
                          const TReportBand& band) {
    const LayoutElement& l = e.layout;
    const int32_t bx = run_.CurrentX, by = run_.CurrentY;
    QRect rect(map_.X(bx + e.left), map_.Y(by + e.top), map_.W(e.width), map_.H(e.height));
    // Aligned to the band, the box reaches from the element's left edge to the band's right edge.
    if (l.align_to_band) rect.setWidth(map_.W(band.width - e.left));
    painter_->save();
    const QFont font = DeviceFont(l.font);
    painter_->setFont(font);
    const QFontMetricsF fm(font, painter_->device());
    // Lines are broken and counted by the reference metrics, the same on every device.
    const ReferenceMetrics ref(font, l.font, report_.zoom);
    // The reference line height is converted to device pixels as height × dpi / 96. For example,
    // 18.4 at 300 dpi is 57.5 px.
    const double line_h = ref.Height() * map_.y_factor * 254 / kScreenDpi;
    // The width in reference pixels: an element 500 units wide is 500 × 96 / 254, about 189
    // reference pixels.
    const double ref_width = (l.align_to_band ? band.width - e.left : e.width) * kScreenDpi / 254;

    // Cut into lines: words end after a space, a hyphen or a line end (LF, CR LF and CR alike).
    QString all = Q(text);
    // Every line ending becomes a single CR, so later steps only look for '\r'.
    all.replace("\r\n", "\r").replace('\n', '\r');
    std::vector<QString> lines;
    // A self-sizing element keeps every line whole. Its box takes the widest line's device width:
    // a right-aligned box keeps its right edge, a centred one keeps its middle.
    if (l.auto_size) {
        for (const QString& part : all.split(QRegularExpression("\r\n|\r|\n")))
            lines.push_back(part);
        double widest = 0;
        for (const QString& s : lines) widest = std::max(widest, fm.horizontalAdvance(s));
        const int w = int(std::ceil(widest));
        if (l.alignment == Alignment::kRight) {
            rect.setLeft(rect.right() - w);
        } else if (l.alignment == Alignment::kCenter) {
            const int mid = rect.left() + rect.width() / 2;
            rect.setLeft(mid - w / 2);
            rect.setWidth(w);
        } else {
            rect.setWidth(w);
        }
    } else {
        // Each word keeps its trailing space, hyphen or CR, so "ab cd" gives "ab " and "cd".
        std::vector<QString> words;
        QString word;
        for (QChar c : all) {
            word += c;
            if (c == ' ' || c == '-' || c == '\r') {
                words.push_back(word);
                word.clear();
            }
        }
        if (!word.isEmpty()) words.push_back(word);
        QString line;
        for (const QString& w : words) {
            const bool hard_break = line.endsWith('\r');
            // A line breaks after a CR, or when adding the word would pass the box width, trailing
            // space ignored. A single word wider than the box is never split; it gets a line of
            // its own.
            if (!line.isEmpty() && (hard_break || ref.Width((line + w).trimmed()) > ref_width)) {
                lines.push_back(line);
                line.clear();
            }
            line += w;
        }
        if (!line.isEmpty()) lines.push_back(line);
        // Hard-break CRs are removed from the line ends so they are never drawn.
        for (QString& s : lines) {
            while (s.endsWith('\r')) s.chop(1);
        }
    }
    // The fill uses the box after any self-sizing.
    if (!l.transparent) painter_->fillRect(rect, ToQColor(l.color));
    int inset_x = 0, inset_y = 0;
    // A framed left or top side pushes the text inward by the frame's width; self-sizing text gets
    // no inset.
    if (!l.auto_size) {
        const int fw = map_.W(l.header.frame.width * 254 / kScreenDpi);
        if (l.header.frame.left) inset_x = fw;
        if (l.header.frame.top) inset_y = fw;
    }
    painter_->setPen(ToQColor(l.font.color));
    // Lines that would pass the band's bottom are cut off, not wrapped onto another page.
    const double band_bottom = map_.Y(by + band.height);
    // The text stays in its rectangle; one that stretches its band or sizes itself grows downwards.
    QRect clip = rect;
    // Growing text is clipped only at its sides, so lines below the box's bottom still show.
    if (l.auto_stretch || l.auto_size) clip.setBottom(std::numeric_limits<int>::max() / 2);
    painter_->setClipRect(clip);
    double y = rect.top() + inset_y;
    for (const QString& s : lines) {
        // A line may go half a pixel past the band before it counts as overflowing.
        if (y + line_h > band_bottom + 0.5) {
            if (!l.auto_stretch) break;
            // The overflow is turned back into layout units. For example, 59 px over at factor
            // 1.1811 asks for about 50 more units of band height.
            stretch_ = std::max(stretch_, (y + line_h - band_bottom) / map_.y_factor);
        }
        // A trailing space is dropped before measuring, so right and centre alignment are not
        // pushed off by it.
        const QString shown = s.endsWith(' ') ? s.trimmed() : s;
        const double w = fm.horizontalAdvance(shown);
        double x = rect.left() + inset_x;
        if (l.alignment == Alignment::kRight) x = rect.right() + 1 - w;
        if (l.alignment == Alignment::kCenter) x = rect.left() + rect.width() * 0.5 - w / 2;
        // Lines are drawn from the baseline, one ascent below each line's top.
        painter_->drawText(QPointF(x, y + fm.ascent()), shown);
        y += line_h;
    }
    painter_->restore();
    // The frame is drawn after restore, so the text clip does not cut it. It lies inside the box,
    // on its last row and column of pixels.
    DrawFrame(l.header.frame, rect.adjusted(0, 0, -1, -1));
}

// Unturned text is drawn by Qt inside the box, on one line with no wrapping. Turned text is placed
// from an offset given by RotatedStart, worked in 96-dpi screen pixels, then scaled to the device.
void RenderPass::DrawRotated(const TReportElement& e, const std::string& text) {
    const LayoutElement& l = e.layout;
    const QRect rect(map_.X(run_.CurrentX + e.left), map_.Y(run_.CurrentY + e.top), map_.W(e.width),
                     map_.H(e.height));
    painter_->save();
    if (!l.transparent) painter_->fillRect(rect, ToQColor(l.color));
    const QFont font = DeviceFont(l.font);
    painter_->setFont(font);
    painter_->setPen(ToQColor(l.font.color));
    painter_->setClipRect(rect);
    const QFontMetricsF fm(font, painter_->device());
    const QString s = Q(text);
    // With no turn, the alignment maps to Qt's flags and tabs are expanded.
    if (l.escapement == 0) {
        int flags = Qt::AlignTop | Qt::TextExpandTabs;
        flags |= l.alignment == Alignment::kRight    ? Qt::AlignRight
                 : l.alignment == Alignment::kCenter ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
        painter_->drawText(rect, flags, s);
        painter_->restore();
        return;
    }
    // Text size "measured with the screen": the device size scaled to the 96-dpi reference.
    const double to_screen = kScreenDpi / (map_.y_factor * 254);
    const double w = fm.horizontalAdvance(s) * to_screen;
    const double h = fm.height() * to_screen;
    const double a = l.escapement;
    const double rad = a * M_PI / 180;
    // The start offset depends only on the angle and the text's screen size; it is rounded after
    // zoom and then scaled to device pixels.
    const Offset start = RotatedStart(a, w, h);
    const double dx = start.dx, dy = start.dy;
    const double zoom = report_.zoom * 0.01;
    // Screen pixels to device pixels in proportion.
    const double sx = map_.x_factor * 254 / kScreenDpi, sy = map_.y_factor * 254 / kScreenDpi;
    double px = rect.left() + std::round(dx * zoom) * sx;
    double py = rect.top() + std::round(dy * zoom) * sy;
    // Alignment shift: along the axis the text runs on, left keeps the table's place, centre and
    // right move the text's bounding box to the middle or the far end of the rectangle.
    const double box_w = (std::fabs(w * std::cos(rad)) + std::fabs(h * std::sin(rad))) * zoom * sx;
    // box_w and box_h form the upright bounding box of the turned text, in device pixels.
    const double box_h = (std::fabs(w * std::sin(rad)) + std::fabs(h * std::cos(rad))) * zoom * sy;
    // At 90° sin dominates, so alignment moves the text vertically; at 30° it moves horizontally.
    const bool runs_vertically = std::fabs(std::sin(rad)) > std::fabs(std::cos(rad));
    const double share = l.alignment == Alignment::kCenter  ? 0.5
                         : l.alignment == Alignment::kRight ? 1.0
                                                            : 0.0;
    if (runs_vertically) {
        py += share * (rect.height() - box_h);
    } else {
        px += share * (rect.width() - box_w);
    }
    painter_->translate(px, py);
    // Qt turns clockwise on a y-down device, so negating the escapement makes positive angles turn
    // counter-clockwise.
    painter_->rotate(-a);
    painter_->drawText(QPointF(0, fm.ascent()), s);
    painter_->restore();
}

// Names are placed in reference pixels; rows is how many whole lines fit in the height. The data
// set's status after placing is recorded as a walk error, which stops the run.
void RenderPass::DrawFileList(const TReportElement& e) {
    LabelDataSet* ds = DataSetFor(e);
    if (!ds) return;
    painter_->save();
    const QFont font = DeviceFont(e.layout.font);
    painter_->setFont(font);
    painter_->setPen(ToQColor(e.layout.font.color));
    const QFontMetricsF fm(font, painter_->device());
    // Laid out once in reference pixels, then mapped onto the device.
    const ReferenceMetrics ref(font, e.layout.font, report_.zoom);
    const double line_h = ref.Height();
    const double ref_w = e.width * kScreenDpi / 254, ref_h = e.height * kScreenDpi / 254;
    // For example, a height of 300 units is about 113.4 reference pixels; with lines of 18.4 that
    // gives 6 rows.
    const int rows = line_h > 0 ? int(ref_h / line_h) : 0;
    const double device_per_ref = map_.x_factor * 254 / kScreenDpi;
    const int x = map_.X(run_.CurrentX + e.left);
    painter_->setClipRect(
        QRect(x, map_.Y(run_.CurrentY + e.top), map_.W(e.width), map_.H(e.height)));
    // Widths and eliding use reference metrics. The eliding width is one pixel less than the space
    // offered. The top and the line height are passed in layout units, because placed y values are
    // mapped with map_.Y.
    const auto placed = PlaceFileNames(
        *ds, [&](const std::string& name) { return ref.Width(Q(name)); },
        [&](const std::string& name, double width) {
            return ref.Elided(Q(name), width - 1).toStdString();
        },
        0, ref_w, run_.CurrentY + e.top, line_h * 254 / kScreenDpi, rows);
    for (const PlacedName& p : placed) {
        // x returns in reference pixels and is scaled to device pixels. y is a layout position,
        // and the device ascent moves it to the baseline.
        painter_->drawText(QPointF(x + p.x * device_per_ref, map_.Y(p.y) + fm.ascent()), Q(p.name));
    }
    painter_->restore();
    if (walk_error_.ok()) walk_error_ = ds->status();
}

// EMF bytes and empty bytes draw nothing. WMF is drawn through RenderWmf; any other bytes are
// loaded by QImage, which detects the format. Images that fail to load are skipped.
void RenderPass::DrawPicture(const TReportElement& e, const std::string& bytes, PictureKind kind) {
    if (bytes.empty() || kind == PictureKind::kEmf) return;  // nothing here draws an EMF
    QImage image;
    if (kind == PictureKind::kWmf) {
        image = RenderWmf(bytes);
    } else {
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    }
    if (image.isNull()) return;
    const QRect rect(map_.X(run_.CurrentX + e.left), map_.Y(run_.CurrentY + e.top), map_.W(e.width),
                     map_.H(e.height));
    painter_->save();
    // Icons are pixel art: enlarged, each pixel stays a block of its own colour; only a picture
    // drawn smaller than it is gets smoothed. A PDF holds the picture losslessly, not as JPEG.
    const QRect natural(0, 0, map_.W(image.width() * 254 / kScreenDpi),
                        map_.H(image.height() * 254 / kScreenDpi));
    // The natural size treats one image pixel as one 96-dpi pixel: a 100-px image at 192 dpi draws
    // 200 px wide.
    const QSize drawn = e.layout.stretch ? rect.size() : natural.size();
    // Smoothing is on only when the picture is drawn smaller than its pixel size.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform,
                            drawn.width() < image.width() || drawn.height() < image.height());
    painter_->setRenderHint(QPainter::LosslessImageRendering, true);
    if (e.layout.stretch) {
        painter_->drawImage(rect, image);
    } else {
        // Natural size: screen pixels at the 96-dpi reference, in device pixels.
        const int w = natural.width(), h = natural.height();
        QRect target(rect.topLeft(), QSize(w, h));
        // Centred pictures may be larger than the box; the clip then cuts them evenly on both
        // sides.
        if (e.layout.center) {
            target.moveTo(rect.left() + (rect.width() - w) / 2,
                          rect.top() + (rect.height() - h) / 2);
        }
        painter_->setClipRect(rect);
        painter_->drawImage(target, image);
    }
    painter_->restore();
}

// The pen width follows the same 96-dpi rule as frames. The brush takes its colour and pattern
// from the layout.
void RenderPass::DrawShape(const TReportElement& e) {
    const LayoutElement& l = e.layout;
    const QRect r(map_.X(run_.CurrentX + e.left), map_.Y(run_.CurrentY + e.top), map_.W(e.width),
                  map_.H(e.height));
    painter_->save();
    // Only circles are antialiased, so straight edges stay on whole pixels.
    painter_->setRenderHint(QPainter::Antialiasing, l.shape == ShapeKind::kCircle);
    QPen pen(ToQColor(l.pen_color));
    pen.setStyle(ToPenStyle(l.pen_style));
    pen.setWidthF(std::max(1.0, l.pen_width * map_.x_factor * 254 / kScreenDpi));
    painter_->setPen(pen);
    painter_->setBrush(QBrush(ToQColor(l.brush_color), ToBrushStyle(l.brush_style)));
    // Shrinking the box by one pixel keeps the right and bottom outline inside the element's box.
    const QRect in = r.adjusted(0, 0, -1, -1);
    switch (l.shape) {
        case ShapeKind::kRectangle:
            painter_->drawRect(in);
            break;
        case ShapeKind::kCircle:
            painter_->drawEllipse(in);
            break;
        case ShapeKind::kVertLine:
            // Single lines run through the centre of the full box, from edge to edge.
            painter_->drawLine(QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.bottom()));
            break;
        case ShapeKind::kHorLine:
            painter_->drawLine(QPoint(r.left(), r.center().y()), QPoint(r.right(), r.center().y()));
            break;
        case ShapeKind::kTopAndBottom:
            painter_->drawLine(in.topLeft(), in.topRight());
            painter_->drawLine(in.bottomLeft(), in.bottomRight());
            break;
        case ShapeKind::kRightAndLeft:
            painter_->drawLine(in.topLeft(), in.bottomLeft());
            painter_->drawLine(in.topRight(), in.bottomRight());
            break;
    }
    painter_->restore();
}

}  // namespace

// Warnings and the page count describe only the latest run; pages_ is updated even when the run
// fails.
Status ReportRenderer::Run(PageTarget& target, const DeviceMapping& mapping) {
    const RunningMark mark(report_);
    // A second run of the same report object, from a band handler or from another thread, is
    // refused while the first one holds the mark.
    if (!mark.held()) return Status::Busy("Report printer not ready");
    warnings_.clear();
    RenderPass pass(report_, data_, today, target, mapping, warnings_);
    const Status s = pass.Run();
    pages_ = pass.pages();
    return s;
}

}  // namespace zenolt::labels
