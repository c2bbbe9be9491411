// The one QApplication of the UI test program, made before the first test and destroyed after
// the last. Every UI test relies on it; none creates an application of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QStandardPaths>

namespace {

class UiTestEnv : public ::testing::Environment {
public:
    void SetUp() override {
        // Windows need a platform; tests run without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Nothing a test runs may touch the real Runel home or the user's data directory.
        std::random_device rd;
        Home_ = std::filesystem::temp_directory_path() /
                ("runel-ui-tests-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(Home_);
        qputenv("RUNEL_HOME", QByteArray::fromStdString(Home_.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Home_ / "xdg").string()));
        QStandardPaths::setTestModeEnabled(true);
        App_ = std::make_unique<QApplication>(Argc_, Argv_);
        QApplication::setApplicationName(QStringLiteral("Runel"));
    }

    void TearDown() override {
        App_.reset();
        std::error_code ec;
        std::filesystem::remove_all(Home_, ec);
    }

private:
    // QApplication keeps references to argc and argv for its whole life.
    int Argc_ = 1;
    char Arg0_[16] = "runel_ui_tests";
    char* Argv_[2] = {Arg0_, nullptr};
    std::unique_ptr<QApplication> App_;
    std::filesystem::path Home_;
};

// Registered before main runs; GoogleTest owns and deletes it.
[[maybe_unused]] ::testing::Environment* const kUiTestEnv =
    ::testing::AddGlobalTestEnvironment(new UiTestEnv);

} // namespace
