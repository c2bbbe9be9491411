// Helpers of the nodelist tests: a scratch directory and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

/// A fresh directory under the system's temp directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        Path_ = std::filesystem::temp_directory_path() /
                ("runel-nodelist-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(Path_);
        std::filesystem::create_directories(Path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The directory with a trailing "/", as NodelistDir holds it.
    std::string Dir() const { return Path_.string() + "/"; }
    std::string File(const std::string& name) const { return Dir() + name; }

private:
    std::filesystem::path Path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

/// The directory of the real nodelists, with a trailing "/".
inline std::string RealNodelistDir() {
    return std::string(RUNEL_TESTDATA_DIR) + "/real/nodelist/";
}
