#include "usecases/CatalogueDisk.h"

#include <optional>

#include "app/SettingsDirs.h"
#include "icons/IcoBmp.h"
#include "icons/TIcon.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

// The scan's messages, with its one question sent to the caller's callback.
class OverwriteAsking : public MessageService {
public:
    OverwriteAsking(MessageService& messages, const OverwriteQuestion& ask)
        : messages_(messages), ask_(ask) {}

    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageKind kind) override {
        messages_.ShowMessage(caption, text, kind);
    }
    bool Confirm(const std::string& caption, const std::string& text) override {
        return ask_ ? ask_(caption, text) : messages_.Confirm(caption, text);
    }

private:
    MessageService& messages_;
    const OverwriteQuestion& ask_;
};

}  // namespace

CatalogueReport CatalogueOrUpdate(TDataModule1& data, const CatalogueInput& input,
                                  const CatalogueServices& services, std::string* last_catalogued) {
    if (last_catalogued != nullptr && input.title == *last_catalogued) {
        const std::string comment = input.comment == kCommentPlaceholder ? "" : input.comment;
        std::optional<std::string> graphic;
        std::string bitmap;
        if (TIcoBmp converter; input.icon != nullptr && converter.ConvertIcon(*input.icon, &bitmap))
            graphic = bitmap;
        // A disk no longer stored is not catalogued again here: the label shows what is stored.
        data.UpdateDiskDescription(input.title, comment, input.box, input.memo, graphic);
        return {CatalogueOutcome::kDescriptionUpdated, 0};
    }

    CatalogueRequest request;
    request.root = input.root;
    request.title = input.title;
    request.comment = input.comment;
    request.box = input.box;
    request.memo = input.memo;
    request.icon = input.icon;
    request.subdirs_only = SubdirectoriesOnly(input.files_to_cat, input.disk_kind);
    request.write_title = ShouldWriteTitle(input.write_title, input.disk_kind);
    request.include_archives = input.include_archives;
    request.disk_kind = input.disk_kind;
    request.archive_limits = input.archive_limits;
    request.free_space = input.free_space;

    OverwriteAsking messages(services.messages, services.ask_overwrite);
    TDiskScan scan(data, messages, services.drives, services.clock,
                   services.file_system != nullptr ? *services.file_system : DefaultFileSystem());
    if (services.observer) scan.SetObserver(services.observer);
    const CatalogueResult result = scan.CatalogueDisk(request);
    if (result == CatalogueResult::kKept) {
        return {CatalogueOutcome::kKept, scan.RecordCounter(), request.subdirs_only};
    }
    // A kept disk prints from its stored record, and the next Print asks again rather than
    // overwriting the kept disk's description with the window's fields.
    if (last_catalogued != nullptr) *last_catalogued = input.title;
    return {CatalogueOutcome::kCatalogued, scan.RecordCounter(), request.subdirs_only};
}

}  // namespace zenolt
