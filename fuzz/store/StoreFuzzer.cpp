// Opens and walks a table whose .dbf, .fpt and .cdx come from the fuzzer, first read-only and
// then for writing (which repairs: rebuilds the index, trusts the file size). Every failure must
// be a Status or ZenoltError; nothing may read outside its buffers.
//
// Input: dbf length (4 bytes LE), fpt length (4 bytes LE), the dbf, the fpt, the rest is the cdx.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Coding.h"
#include "store/WorkArea.h"

namespace {

std::string g_dir;

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void Walk(zenolt::TWorkArea& a) {
    for (const std::string& order : {std::string(), std::string("DISKNAME")}) {
        if (!a.SetOrder(order).ok()) continue;
        if (!a.GoTop().ok()) return;
        for (int n = 0; !a.Eof() && n < 2000; ++n) {
            for (const zenolt::DbfField& f : a.table()->fields()) {
                try {
                    switch (f.type) {
                        case 'M':
                            (void)a.GetMemo(f.name);
                            break;
                        case 'N':
                            (void)a.GetInt64(f.name), (void)a.GetDouble(f.name);
                            break;
                        case 'D':
                            (void)a.GetDate(f.name);
                            break;
                        case 'L':
                            (void)a.GetLogical(f.name);
                            break;
                        default:
                            (void)a.GetString(f.name);
                    }
                } catch (const zenolt::ZenoltError&) {
                }
            }
            if (!a.Skip().ok()) break;
        }
        bool found = false;
        (void)a.Seek("Disk", &found);
    }
    (void)a.Query("DISKNAME ==\"Disk 1\"");
    (void)a.CheckIndex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_dir.empty()) {
        char tmpl[] = "/tmp/zenolt-store-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        g_dir = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_dir, ec);
        });
    }
    if (size < 8) return 0;
    uint32_t dbf_len = zenolt::DecodeLE32(data), fpt_len = zenolt::DecodeLE32(data + 4);
    size_t rest = size - 8;
    if (dbf_len > rest || fpt_len > rest - dbf_len) return 0;
    const char* p = reinterpret_cast<const char*>(data + 8);
    std::string dbf = g_dir + "/Disks.dbf";
    for (const char* ext : {".dirty", ".dbf.pack"}) std::filesystem::remove(g_dir + "/Disks" + ext);
    Write(dbf, std::string_view(p, dbf_len));
    Write(g_dir + "/Disks.fpt", std::string_view(p + dbf_len, fpt_len));
    Write(g_dir + "/Disks.cdx", std::string_view(p + dbf_len + fpt_len, rest - dbf_len - fpt_len));
    std::vector<zenolt::TagSpec> tags = {{"DISKNAME", "DISKNAME"}};
    for (bool writable : {false, true}) {
        zenolt::TWorkArea a("Disks");
        if (a.Open(dbf, writable, tags).ok()) Walk(a);
        (void)a.Close();
    }
    return 0;
}
