// Feeds arbitrary bytes to the *.MSG reader as a message file of a one-message area: the
// header-only load, the text load and the last-read file must neither crash nor hang, and
// reading must leave the file as it was.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bases/FidoBase.h"
#include "config/Config.h"

namespace {

std::string AreaDir() {
    static std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "runel-fidofuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl + "/";
    }();
    return dir;
}

void Spit(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Profile user;
    CurrentUser = &user;
    user.UserId = size > 0 ? data[0] % 8 : 0;

    const std::string dir = AreaDir();
    const std::string msgPath = dir + "2.msg";
    Spit(msgPath, data, size);
    Spit(dir + "LASTREAD", data, size);

    Area echo;
    echo.Path = dir;
    for (int firstLevel : {1, 2}) {
        FidoBase base(&echo);
        base.Rescan();
        base.ScanThread.reset(); // load on this thread only: reproducible runs
        if (base.Count() != 1)
            std::abort();
        Message* m = base.GetMessage(0);
        m->Load(firstLevel); // header only, or header and text in one go
        m->Load(2);          // after a header-only load: the text behind the skipped header
        if (m->LoadLevel == 2 && m->Kludges.empty() && m->Body.empty() && m->Tail.empty())
            std::abort(); // a readable text always has at least its last line
        base.ReadLastRead();
        base.GetLastRead();
    }
    if (Slurp(msgPath) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    return 0;
}
