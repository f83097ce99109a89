#include "search/QuickSearch.h"

#include <QString>

#include "search/FoundFilesModel.h"
#include "search/SearchInput.h"
#include "search/TFastFindForm.h"
#include "store/Catalogue.h"

namespace zenolt {

namespace {

// Lifts the search and closes the catalogue when the scope ends, on error too.
class CloseCatalogueAfter {
public:
    explicit CloseCatalogueAfter(TDataModule1& module) : module_(module) {}
    ~CloseCatalogueAfter() {
        if (!done_) {
            try {
                Close();
            } catch (...) {
            }
        }
    }
    CloseCatalogueAfter(const CloseCatalogueAfter&) = delete;
    CloseCatalogueAfter& operator=(const CloseCatalogueAfter&) = delete;

    void Close() {
        done_ = true;
        module_.ClearFileSearch();  // query lifted, DISKNAME order back
        module_.CloseCatalogue();
    }

private:
    TDataModule1& module_;
    bool done_ = false;
};

}  // namespace

void QuickSearch1Click(TDataModule1& DataModule1, TFastFindForm& FastFindForm, SearchInput& input) {
    std::string text;
    if (!input.InputQuery(kQuickSearchCaption, kQuickSearchPrompt, &text)) {
        return;
    }
    DataModule1.OpenCatalogue(CatalogueAccess::kRead);
    {
        CloseCatalogueAfter closer(DataModule1);
        DataModule1.FindFilesByName(text);
        FastFindForm.setWindowTitle(QString::fromStdString(text));
        FastFindForm.Model()->Start(text);
        closer.Close();
    }
    FastFindForm.ShowModal();
    FastFindForm.Model()->Clear();
}

}  // namespace zenolt
