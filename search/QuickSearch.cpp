#include "search/QuickSearch.h"

#include <QString>

#include "search/FoundFilesModel.h"
#include "search/SearchInput.h"
#include "search/TFastFindForm.h"

namespace zenolt {

void QuickSearch1Click(TFastFindForm& FastFindForm, SearchInput& input) {
    std::string text;
    if (!input.InputQuery(kQuickSearchCaption, kQuickSearchPrompt, &text)) {
        return;
    }
    // The first rows are read under a reader of their own, closed before the window waits.
    FastFindForm.Model()->Start(text);
    FastFindForm.setWindowTitle(QString::fromStdString(text));
    FastFindForm.ShowModal();
    FastFindForm.Model()->Clear();
}

}  // namespace zenolt
