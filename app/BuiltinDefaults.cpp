/*
 * Registers the built-in icon files, plus each built-in label layout under "labels/", as default
 * install files. A function-local static makes the registration run only once.
 */
#include "app/BuiltinDefaults.h"

#include "app/SettingsDirs.h"
#include "labels/BuiltinLayouts.h"

namespace zenolt {

// Generated from resources/icons by cmake/EmbedFiles.cmake.
std::vector<DefaultFile> BuiltinIconFiles();

void RegisterBuiltinDefaults() {
    static const bool registered = [] {
        std::vector<DefaultFile> files = BuiltinIconFiles();
        for (const labels::BuiltinLayout& layout : labels::BuiltinLayouts()) {
            files.push_back({"labels/" + layout.file_name, layout.bytes});
        }
        AddDefaultFiles(std::move(files));
        return true;
    }();
    (void)registered;
}

}  // namespace zenolt
