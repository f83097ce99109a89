#pragma once
// Loads a layout file into a TLabelReport, replacing what it held: version check, records in
// file order (lengths converted from the unit in force at each record), band naming "BAND1",
// "BAND2"..., band references resolved after the records, the user block handed to OnLoadReport,
// pictures looked up and read, options always gaining FirstPageHeader and LastPageFooter.
//
// Data sets are bound by name when the report runs (the catalogue is open only inside a
// command): an element keeps the name it was given, or the table name of the layout's table
// definition its number refers to ("Disks.dbf" gives "Disks").

#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "labels/LayoutRecords.h"
#include "labels/TLabelReport.h"
#include "platform/MessageService.h"

namespace zenolt::labels {

class TLayoutLoader {
public:
    TLabelReport* Report = nullptr;
    std::map<std::string, std::string> RuntimeMessages;  // key -> text
    bool UseDataModules = false;
    bool SaveLoadPrinterSetup = false;
    // The user block, as a stream positioned at its start.
    std::function<void(std::istream& stream)> OnLoadReport;
    // Where messages go; nullptr keeps them only in LastMessage().
    MessageService* Messages = nullptr;
    // The program's own directories, searched for pictures by bare name.
    std::vector<std::string> PictureDirs;
    // Called with true before a file is read and false after, also on failure: the window shows
    // the hourglass cursor meanwhile.
    std::function<void(bool busy)> OnBusy;
    // Printer chosen by a printer-selection record when SaveLoadPrinterSetup is set.
    std::string PrinterName;

    bool LoadReport(const std::string& file_name);
    bool LoadFromStream(std::istream& stream);
    bool LoadFromBlobField(const std::string& bytes);
    bool LoadFromBytes(const std::string& bytes);

    // "Unknown Error [key]" unless RuntimeMessages has the key; extra fills a "%s".
    std::string ReportMessage(const std::string& key, const std::string& extra);
    const std::string& LastMessage() const { return last_message_; }

    // The document last read (kept records included), for dumping.
    const LayoutDocument& Document() const { return doc_; }

private:
    void Apply(const LayoutDocument& doc);
    void ApplyElement(const LayoutElement& e, Units units, int zoom, uint16_t version);
    void ApplyBand(const LayoutBand& b, Units units, int zoom);
    void ApplyReport(const LayoutReportSetup& s, Units units);
    bool FindPicture(TReportElement* element);
    std::string DataSetNameFor(uint16_t ref, const std::string& by_name, uint16_t version) const;

    LayoutDocument doc_;
    std::map<uint16_t, std::string> table_names_;  // data source number -> table name
    std::string last_message_;
};

}  // namespace zenolt::labels
