// libFuzzer target for the Squish reader. The input is split into an index and a data file
// (the first two bytes give the index length); the base is opened, every message loaded,
// the last-read mark looked up, then one message deleted and one added, so that the writers
// meet damaged bases too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bases/SquishBase.h"
#include "config/Config.h"
#include "model/Errors.h"

namespace {

// A directory of this process, removed when the fuzzer exits.
struct WorkDir {
    WorkDir()
        : Path(std::filesystem::temp_directory_path() /
               ("runel-squishfuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(Path);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::filesystem::path Path;
};

const std::filesystem::path& WorkDir() {
    static const WorkDir dir;
    return dir.Path;
}

void Write(const std::filesystem::path& p, const uint8_t* data, size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t indexLength = static_cast<size_t>(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    indexLength = std::min(indexLength, size);
    const auto dataPath = WorkDir() / "area.sqd";
    Write(WorkDir() / "area.sqi", data, indexLength);
    Write(dataPath, data + indexLength, size - indexLength);
    std::filesystem::remove(WorkDir() / "area.sql");

    SetBaseWarningHandler([](const std::string&) {});
    Area echo;
    echo.Path = dataPath.string();
    echo.Name = "FUZZ";
    auto base = std::make_unique<SquishBase>(&echo);
    base->LockWaitMs = 0;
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
    base->LastReadUid = 1;
    (void)base->GetLastRead();
    try {
        if (base->Count() > 0) {
            std::unique_ptr<Message> first(base->GetMessage(0));
            base->DeleteMessage(first.get());
        }
        std::unique_ptr<Message> msg = base->NewMessage();
        msg->Body = {"fuzz"};
        base->AddMessage(msg.get());
        base->LoadAll(2);
    } catch (const Exception&) {
    }
    return 0;
}
