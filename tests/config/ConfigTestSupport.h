// Shared pieces of the configuration tests: a fresh temporary directory and a fixture that
// starts and ends every test with an empty configuration.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/Config.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"

/// A new empty directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        for (;;) {
            Path_ = std::filesystem::temp_directory_path() /
                    ("runel-config-test-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(Path_))
                break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Str() const { return Path_.string(); }
    std::string File(const std::string& name) const { return (Path_ / name).string(); }

private:
    std::filesystem::path Path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Every test begins and ends with an empty configuration and the home lookup restored.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override {
        Clean();
        SetRunelHome("");
    }
    static void Clean() {
        ResetConfig();
        NetmailFlag.clear();
        EchoLog.clear();
        AutoRescan = 0;
        ConfirmExit = false;
        CheckNickName = false;
    }
};

inline Area* AddArea(const std::string& name) {
    auto e = std::make_unique<Area>();
    e->Name = name;
    e->Tag = name;
    Areas.push_back(std::move(e));
    return Areas.back().get();
}

inline Profile* AddUser(const std::string& name, int32_t id) {
    auto u = std::make_unique<Profile>();
    u->UserName = name;
    u->UserId = id;
    Users.push_back(std::move(u));
    return Users.back().get();
}

inline AreaNode* AddFolder(AreaNodeList& tree, const std::string& name) {
    auto n = std::make_unique<AreaNode>();
    n->IsFolder = true;
    n->FolderName = name;
    tree.push_back(std::move(n));
    return tree.back().get();
}

inline void AddEntry(AreaNodeList& tree, Area* echo) {
    auto n = std::make_unique<AreaNode>();
    n->Echo = echo;
    tree.push_back(std::move(n));
}
