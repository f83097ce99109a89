#pragma once
// Placement arithmetic of the report engine that does not need a device: the start point of
// rotated text and the columns of the file-name list.

#include <functional>
#include <string>
#include <vector>

#include "labels/LabelDataSet.h"

namespace zenolt::labels {

struct Offset {
    double dx = 0, dy = 0;
};

// Start point of text drawn at `degrees` (counter-clockwise) from the rectangle's top-left
// corner, for text w wide and h high (screen pixels); both shifts truncated toward zero.
Offset RotatedStart(double degrees, double w, double h);

struct PlacedName {
    double x = 0;  // device pixels
    double y = 0;  // tenths of a millimetre (before the device mapping)
    std::string name;
};

// The file-name list: names of the data set's FILENAME field top to bottom in `rows` rows, then
// in the next column to the right (each column as wide as its widest name + `gap`). A name wider
// than the whole list is shortened by `shorten` (to less than the width it is given). A name
// whose right end would reach `right` is skipped and counted; after the fifth skipped name no new
// column starts. When names remain that were not shown, the last line where it fits says how many
// ("... and 140 more"). Records marked as deleted are passed over without a trace. A walk the
// data set refuses ends the list; the caller finds its error in files.status().
std::vector<PlacedName> PlaceFileNames(
    LabelDataSet& files, const std::function<double(const std::string&)>& width,
    const std::function<std::string(const std::string&, double)>& shorten, double x, double right,
    double top, double line_height, int rows, double gap = 10);

}  // namespace zenolt::labels
