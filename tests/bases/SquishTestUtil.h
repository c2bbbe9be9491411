// Helpers of the Squish base tests: a temporary directory, file bytes, little-endian fields
// and a base built byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bases/SquishBase.h"
#include "config/Config.h"

namespace sqtest {

using Bytes = std::vector<uint8_t>;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        Path = std::filesystem::temp_directory_path() /
               ("runel-squish-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(Path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string File(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
inline uint16_t Get16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
inline void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

/// The 256 bytes of the header of a fresh, empty base, as the tossers write it.
inline Bytes EmptyBaseHeader() {
    Bytes h(256, 0);
    Put16(h, 0, 256);
    Put32(h, 20, 1);    // next UMSGID
    Put32(h, 120, 256); // end of file
    Put16(h, 130, 28);
    return h;
}

/// An area whose Squish base lives in `dir` under `name` (data file name).
struct SquishArea {
    SquishArea(const TempDir& dir, const std::string& name, bool create = true) {
        Echo.Name = "Test area";
        Echo.Tag = "TEST.AREA";
        Echo.Path = dir.File(name);
        Echo.AreaType = kAreaEchomail;
        Echo.BaseType = kBaseSquish;
        if (create) {
            WriteFile(Echo.Path, EmptyBaseHeader());
            WriteFile(SquishCompanionName(Echo.Path, 'i'), {});
        }
    }
    Area Echo;
};

} // namespace sqtest
