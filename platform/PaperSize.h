#pragma once
// The system's paper size, A4 or Letter, for the built-in label layouts a new install gets.

#include <optional>
#include <string>
#include <string_view>

namespace zenolt {

enum class PaperSize { kA4, kLetter };

// What the system says, in the order the paper library of the system reads it: the PAPERSIZE
// variable, then the papersize file, then the locale's paper (LC_ALL, else LC_PAPER, else LANG).
struct PaperSources {
    std::optional<std::string> papersize_variable;
    std::optional<std::string> papersize_file;  // contents of /etc/papersize
    std::string lc_all, lc_paper, lang;
};

// A source names Letter ("letter", "legal", "executive", ...) or an ISO size ("a4", "a5", ...);
// an unknown name passes to the next source. A locale of a territory that uses Letter paper
// (en_US, en_CA, es_MX, ...) gives Letter; every other locale, and no answer at all, A4 (the
// C locale's paper).
PaperSize PaperSizeFrom(const PaperSources& sources);

// PaperSizeFrom over this process's environment and /etc/papersize.
PaperSize SystemPaperSize();

std::string_view PaperSizeName(PaperSize paper);  // "A4", "Letter"

}  // namespace zenolt
