#pragma once
// The readable form of a layout: JSON with one object per record, in file order.
//
//   { "format": "zenolt-layout", "version": 1028,
//     "records": [ { "record": "report", "units": "mm", "paper": "custom", ... },
//                  { "record": "sheet", "columns": 2, "rows": 5, "columnPitch": 100, ... },
//                  { "record": "band", "bandNum": 1, "height": 50.8, ... },
//                  { "record": "dataText", "header": { "bandNum": 1, "left": 3, ... }, ... } ] }
//
// Record names: report, band, sheet (a 16-byte user block as LabelSheetGeometry), userBlock
// ("hex"), kept (any record kept as bytes: "tag" and "hex"), and the elements label, expression,
// systemData, shape, image, dataImage, memo, dataText, rotatedDataText, fileList. A field left out
// takes its default; a dump writes only fields that differ from their default, so dump and compile
// give back the same file. Colours are "#RRGGBB" (or a negative number for a system colour);
// enumerations are written by name. An unknown record or field name is an error.

#include <string>

#include "labels/LayoutRecords.h"
#include "platform/Status.h"

namespace zenolt::labels {

std::string DumpLayoutSource(const LayoutDocument& doc);
Status CompileLayoutSource(const std::string& source, LayoutDocument* doc);

}  // namespace zenolt::labels
