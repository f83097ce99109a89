/*
 * Picks A4 or Letter by trying the PAPERSIZE value, then the first word of the papersize file,
 * then the locale's territory, and takes the first answer. SystemPaperSize gathers those sources
 * from the environment and a file and hands them to PaperSizeFrom, which does no I/O.
 */
#include "platform/PaperSize.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Text.h"

namespace zenolt {

namespace {

// The first word of the papersize file that is not in a comment.
std::string FirstWord(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // find returns npos when there is no '#', so min keeps the whole line; "  a4 # default"
        // leaves the word "a4".
        line.resize(std::min(line.size(), line.find('#')));
        std::istringstream words(line);
        std::string word;
        if (words >> word) return word;
    }
    // A file with no word at all gives an empty name, which FromName rejects.
    return {};
}

std::optional<PaperSize> FromName(std::string_view raw) {
    const std::string name = AsciiLower(raw);
    if (name.empty()) return std::nullopt;
    for (const char* n : {"letter", "legal", "executive", "halfletter", "tabloid", "ledger",
                          "statement", "note", "11x17"}) {
        if (name == n) return PaperSize::kLetter;
    }
    // Every ISO series size counts as A4, so "a5" and "B4" both give A4, while a lone "a" or "a4x"
    // is unknown.
    const char series = name[0];
    if ((series == 'a' || series == 'b' || series == 'c') && name.size() > 1 &&
        name.find_first_not_of("0123456789", 1) == std::string::npos) {
        return PaperSize::kA4;
    }
    return std::nullopt;
}

// "en_US.UTF-8@euro" -> "US"
std::string Territory(const std::string& locale) {
    const size_t us = locale.find('_');
    // A locale with no "_", such as "C", has no territory and so ends at A4.
    if (us == std::string::npos) return {};
    const size_t end = locale.find_first_of(".@", us);
    return locale.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
}

std::optional<std::string> Variable(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

PaperSize PaperSizeFrom(const PaperSources& s) {
    if (s.papersize_variable) {
        if (auto p = FromName(*s.papersize_variable)) return *p;
    }
    if (s.papersize_file) {
        if (auto p = FromName(FirstWord(*s.papersize_file))) return *p;
    }
    // An empty variable counts as unset, so LC_ALL="" falls through to LC_PAPER.
    const std::string& locale = !s.lc_all.empty()     ? s.lc_all
                                : !s.lc_paper.empty() ? s.lc_paper
                                                      : s.lang;
    // The territories whose locales print on Letter.
    const std::string territory = Territory(locale);
    for (const char* t :
         {"US", "CA", "MX", "BO", "CL", "CO", "CR", "GT", "NI", "PA", "PR", "SV", "VE", "PH"}) {
        if (territory == t) return PaperSize::kLetter;
    }
    return PaperSize::kA4;
}

PaperSize SystemPaperSize() {
    PaperSources s;
    s.papersize_variable = Variable("PAPERSIZE");
    // PAPERCONF names another file in place of /etc/papersize; a file that cannot be opened leaves
    // papersize_file unset.
    const std::string file = Variable("PAPERCONF").value_or("/etc/papersize");
    std::ifstream in(file);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        s.papersize_file = text.str().substr(0, 4096);
    }
    s.lc_all = Variable("LC_ALL").value_or("");
    s.lc_paper = Variable("LC_PAPER").value_or("");
    s.lang = Variable("LANG").value_or("");
    return PaperSizeFrom(s);
}

std::string_view PaperSizeName(PaperSize paper) {
    return paper == PaperSize::kLetter ? "Letter" : "A4";
}

}  // namespace zenolt
