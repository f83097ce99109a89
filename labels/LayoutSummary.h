#pragma once
// What `zenolt layouts` says of a layout file: its label's size, how many labels a sheet holds
// and the paper.

#include <string>

namespace zenolt::labels {

struct LayoutSummary {
    double label_width_mm = 0, label_height_mm = 0;  // the band "BAND1" (else the first band)
    int columns = 1, rows = 1;
    std::string paper;  // "Letter", "A4", ..., or "Custom 100 x 150 mm"
};

// False, with the loader's message in *error, when the file cannot be loaded.
bool SummarizeLayout(const std::string& path, LayoutSummary* summary, std::string* error);

// The name of a paper size value of the report record ("Letter", "A4", "Custom"; "Default").
const char* PaperName(unsigned paper_size);

// A length in millimetres in its shortest form: 63.5, 50.8, 117.
std::string Millimetres(double mm);

}  // namespace zenolt::labels
