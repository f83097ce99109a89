#pragma once
// The readable form of a layout: JSON with one object per record, in file order.
//
//   { "format": "zenolt-layout", "version": 1028,
//     "records": [ { "record": "report", "units": "mm", "paper": "custom", ... },
//                  { "record": "sheet", "columns": 2, "rows": 5, "columnPitch": 100, ... },
//                  { "record": "band", "bandNum": 1, "height": 50.8, ... },
//                  { "record": "dataText", "header": { "bandNum": 1, "left": 3, ... }, ... } ] }
//
// Record names: report, band, sheet (the sheet block of LabelSheetGeometry), userBlock ("hex"),
// kept (any record kept as bytes: "tag" and "hex"), and the elements label, expression,
// systemData, shape, image, dataImage, memo, dataText, rotatedDataText, fileList. A field left out
// takes its default; a dump writes the fields that differ from their default and the ones users
// adjust (paper, margins, sheet), so dump and compile give back the same file. Numbers take their
// shortest exact form; colours are "#RRGGBB" (or a negative number for a system colour);
// enumerations, the paper among them, are written by name, and a bad name lists the good ones.
// Text a layout file (Windows-1252) cannot hold is an error naming its field. An unknown record
// or field name is an error. docs/layout-format.md describes the format for users.

#include <string>

#include "labels/LayoutRecords.h"
#include "platform/Status.h"

namespace zenolt::labels {

std::string DumpLayoutSource(const LayoutDocument& doc);
Status CompileLayoutSource(const std::string& source, LayoutDocument* doc);

}  // namespace zenolt::labels
