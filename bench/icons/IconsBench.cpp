// Times the icon readers and the converter, beside icoutils where a peer exists:
//   - listing the icons of --files programs (default 1,000 copies of a PE32+ program with five
//     group icons, built by the tests' fixture script): ours, every icon read and turned into
//     a list picture, in one process, vs "wrestool -l --type=14" started per file as a walk
//     over the files would need;
//   - extracting every icon of those programs as icon files: ours vs "wrestool -x --type=14";
//   - --conversions icon-to-bitmap conversions of a built-in 16-colour icon (no peer).
// Usage: icons_bench [--files N] [--conversions M] [--work DIR]

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "icons/IcoBmp.h"
#include "icons/IcoFile.h"
#include "icons/IconExtractor.h"
#include "platform/FileByteSource.h"

namespace {

namespace fs = std::filesystem;

using zenolt::bench::Best;
using zenolt::bench::Have;
using zenolt::bench::Run;
using zenolt::bench::Seconds;

void Row(const char* what, double ours, double peer, const char* peer_name) {
    if (peer < 0) {
        std::printf("%-44s %10.4f s\n", what, ours);
    } else {
        std::printf("%-44s %10.4f s   %-10s %10.4f s   (%.1fx)\n", what, ours, peer_name, peer,
                    peer / ours);
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifndef NDEBUG
    std::printf("warning: built with assertions; figures are slower than a release build\n");
#endif
    int files = 1000, conversions = 100000;
    std::string work = (fs::temp_directory_path() / "zenolt-icons-bench").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files"))
            files = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--conversions"))
            conversions = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--work"))
            work = argv[i + 1];
    }
    fs::create_directories(work);
    const std::string pe_dir = work + "/pe";
    if (!Run("sh '" + std::string(ZENOLT_ICON_PE_SCRIPT) + "' '" + pe_dir + "' '" +
             ZENOLT_ICON_FILES_DIR + "' >/dev/null 2>&1")) {
        std::printf("the MinGW binutils are needed to build the programs\n");
        return 1;
    }
    const std::string programs = work + "/programs";
    fs::create_directories(programs);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back(programs + "/p" + std::to_string(i) + ".exe");
        fs::copy_file(pe_dir + "/multi64.exe", paths.back(), fs::copy_options::overwrite_existing);
    }
    std::printf("%d programs of 5 icons, %d conversions\n", files, conversions);
    const bool have_wrestool = Have("wrestool");

    size_t pictures = 0;
    const double ours_list = Best([&] {
        for (const std::string& path : paths) {
            const auto src = zenolt::FileByteSource::Open(path);
            if (!src) continue;
            zenolt::ForEachIcon(*src, [&](const zenolt::ResourceIcon& icon) {
                pictures += zenolt::IcoFilePicture(icon.icon_file).has_value();
                return true;
            });
        }
    });
    const double peer_list = !have_wrestool ? -1 : Best([&] {
        Run("for f in '" + programs + "'/*.exe; do wrestool -l --type=14 \"$f\"; done >/dev/null");
    });
    Row("list icons, one program after another", ours_list, peer_list, "wrestool");

    const std::string out = work + "/extracted";
    fs::create_directories(out);
    const double ours_extract = Best([&] {
        int n = 0;
        for (const std::string& path : paths) {
            const auto src = zenolt::FileByteSource::Open(path);
            if (!src) continue;
            zenolt::ForEachIcon(*src, [&](const zenolt::ResourceIcon& icon) {
                std::ofstream(out + "/i" + std::to_string(n++) + ".ico", std::ios::binary)
                    << icon.icon_file;
                return true;
            });
        }
    });
    const double peer_extract = !have_wrestool ? -1 : Best([&] {
        Run("for f in '" + programs + "'/*.exe; do wrestool -x --type=14 -o '" + out +
            "' \"$f\"; done >/dev/null 2>&1");
    });
    Row("extract icon files", ours_extract, peer_extract, "wrestool");

    std::ifstream in(std::string(ZENOLT_ICON_FILES_DIR) + "/floppy.ico", std::ios::binary);
    const std::string icon((std::istreambuf_iterator<char>(in)), {});
    zenolt::TIcoBmp converter;
    std::string bmp;
    int ok = 0;
    const double convert = Best([&] {
        for (int i = 0; i < conversions; ++i) ok += converter.ConvertIconBytes(icon, &bmp);
    });
    Row("icon to 630-byte bitmap", convert, -1, "");
    std::printf("(%zu pictures, %d conversions succeeded)\n", pictures, ok);
    fs::remove_all(work);
    return 0;
}
