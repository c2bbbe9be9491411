// libFuzzer target for the JAM reader. The input is split into the four files of a base (the
// first six bytes give the lengths of the index, the text file and the last-read file; the
// rest is the header file); the base is opened, every message loaded, the last-read mark
// looked up, then one message deleted and one added, so that the writers meet damaged bases
// too.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bases/JamBase.h"
#include "model/Area.h"
#include "model/Errors.h"

namespace {

// A directory of this process, removed when the fuzzer exits.
struct WorkDir {
    WorkDir()
        : Path(std::filesystem::temp_directory_path() /
               ("runel-jamfuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(Path);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::filesystem::path Path;
};

const std::filesystem::path& TheDir() {
    static const WorkDir dir;
    return dir.Path;
}

void Write(const std::filesystem::path& p, const uint8_t* data, size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    size_t lengths[3];
    for (int i = 0; i < 3; ++i)
        lengths[i] = static_cast<size_t>(data[2 * i] | (data[2 * i + 1] << 8));
    data += 6;
    size -= 6;
    const char* exts[3] = {".jdx", ".jdt", ".jlr"};
    for (int i = 0; i < 3; ++i) {
        const size_t n = std::min(lengths[i], size);
        Write(TheDir() / (std::string("area") + exts[i]), data, n);
        data += n;
        size -= n;
    }
    Write(TheDir() / "area.jhr", data, size);

    SetBaseWarningHandler([](const std::string&) {});
    Area echo;
    echo.Path = (TheDir() / "area").string();
    echo.Name = "FUZZ";
    echo.BaseType = kBaseJam;
    auto base = std::make_unique<JamBase>(&echo);
    base->LockWaitMs = 0;
    base->ReaderId = 0;
    base->ReaderName = "Fuzz Reader";
    try {
        base->LoadAll(1);
    } catch (const Exception&) {
        return 0;
    }
    for (int i = 0; i < base->Count(); ++i) {
        Message* m = base->GetMessage(i);
        try {
            m->Load(2);
        } catch (const Exception&) {
        }
        base->SetLastRead(m);
    }
    try {
        base->ReadLastRead();
        (void)base->GetLastRead();
        if (base->Count() > 0) {
            std::unique_ptr<Message> first(base->GetMessage(0));
            base->DeleteMessage(first.get());
        }
        std::unique_ptr<Message> msg = base->NewMessage();
        msg->Kludges = {"\x01MSGID: 2:5020/1 1"};
        msg->Body = {"fuzz"};
        base->AddMessage(msg.get());
        base->LoadAll(2);
        base->WriteLastRead();
    } catch (const Exception&) {
    }
    return 0;
}
