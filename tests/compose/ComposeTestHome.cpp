// Every compose test runs with its own empty Runel home: sending a message records its MSGID
// serial there, and the tests must not touch the home of whoever runs them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/Home.h"

namespace fs = std::filesystem;

namespace {

class ComposeHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Dir_ = fs::temp_directory_path() /
               ("runel-compose-home-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Dir_);
        SetRunelHome(Dir_.string());
    }
    void TearDown() override {
        SetRunelHome(std::string());
        std::error_code ec;
        fs::remove_all(Dir_, ec);
    }

private:
    fs::path Dir_;
};

const ::testing::Environment* const kComposeHome =
    ::testing::AddGlobalTestEnvironment(new ComposeHomeEnvironment);

} // namespace
