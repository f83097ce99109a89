/*
 * Device-free placement arithmetic. RotatedStart picks, by quadrant of the angle, how far a
 * rotated text's start point moves inside its rectangle. PlaceFileNames walks the data set once,
 * filling columns until the width runs out. It then turns the trailing entries into a line giving
 * how many names were not shown. The walk uses only First, Next, Eof, Deleted, Text and status of
 * the data set.
 */
#include "labels/TextPlacement.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace zenolt::labels {

// Worked values: a=90, w=100 gives dx 0, dy 100; a=180, w=100, h=20 gives dx 100, dy 20. Negative
// angles fall into the first branch, and angles above 360 give no shift.
Offset RotatedStart(double a, double w, double h) {
    const double d = M_PI / 180;
    Offset o;
    if (a <= 90) {
        o.dy = std::trunc(std::sin(a * d) * w);
    } else if (a <= 180) {
        o.dx = std::trunc(-std::cos(a * d) * w);
        o.dy = std::trunc(std::sin(a * d) * w + std::cos((180 - a) * d) * h);
    } else if (a <= 270) {
        o.dx = std::trunc(-std::cos(a * d) * w + std::sin((a - 180) * d) * h);
        o.dy = std::trunc(std::sin((270 - a) * d) * h);
    } else if (a <= 360) {
        o.dx = std::trunc(std::sin((360 - a) * d) * h);
    }
    return o;
}

std::vector<PlacedName> PlaceFileNames(
    LabelDataSet& files, const std::function<double(const std::string&)>& width,
    const std::function<std::string(const std::string&, double)>& shorten, double x, double right,
    double top, double line_height, int rows, double gap) {
    std::vector<PlacedName> placed;
    auto skip_deleted = [&files] {
        while (!files.Eof() && files.Deleted()) files.Next();
    };
    files.First();
    skip_deleted();
    const double list_width = right - x;
    int overflow = 0;
    // The rows > 0 test keeps a zero row count from looping forever without advancing the walk.
    while (overflow < 5 && !files.Eof() && rows > 0) {
        double column_width = 0;
        // Each column starts again at the top; y is truncated after every line.
        double y = std::trunc(top);
        for (int i = 0; i < rows && !files.Eof(); ++i) {
            std::string name(TrimTrailingBlanks(files.Text("FILENAME")));
            double w = width(name);
            // One name wider than the list would push every later column off it.
            if (w >= list_width) {
                name = shorten(name, list_width);
                w = width(name);
            }
            if (x + w < right) {
                placed.push_back({x, y, name});
                y = std::trunc(y + line_height);
            } else {
                ++overflow;
            }
            // Skipped names still widen their column, so the next column starts past them.
            column_width = std::max(column_width, w);
            files.Next();
            skip_deleted();
        }
        x = x + column_width + gap;
    }
    // On a refused walk the partial list comes back without a count line.
    if (!files.status().ok()) return placed;
    int more = overflow;
    // Unshown names are the skipped ones plus every remaining record not marked deleted.
    for (; !files.Eof(); files.Next()) more += files.Deleted() ? 0 : 1;
    if (more == 0 || placed.empty()) return placed;
    // The count takes the place of the last names, as many as it needs.
    auto say = [](int n) { return "\u2026 and " + std::to_string(n) + " more"; };
    // With 10 placed names and more 140, k=9 tries "… and 141 more", since the name it replaces
    // counts too; if that does not fit, k=8 tries "… and 142 more". The list is cut after the line
    // that takes the text.
    for (size_t k = placed.size(); k-- > 0;) {
        const std::string text = say(more + int(placed.size() - k));
        if (placed[k].x + width(text) < right) {
            placed.resize(k + 1);
            placed[k].name = text;
            return placed;
        }
    }
    // No line had room, so the last one gets the count shortened to its space.
    placed.back().name = shorten(say(more + 1), right - placed.back().x);
    return placed;
}

}  // namespace zenolt::labels
