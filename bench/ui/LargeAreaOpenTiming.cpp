// Timing of opening a large Squish area in the main window against the core's own work.
//
//   LargeAreaOpenTiming AREA.sqd [ROUNDS]
//
// AREA.sqd is any Squish base (bench/gen_squish makes one of N messages). The program times
// (1) the core alone: a fresh base's Rescan + LoadAll(1), and (2) the window: selecting the
// area in the tree of a shown main window until the subject list is filled, the last-read
// message (set to the middle of the area) selected, shown and painted. It prints the median
// of each over ROUNDS (default 5) and their ratio. It runs on Qt's offscreen platform and
// uses a temporary Runel home. It links the UI library, so it is built with the window
// program (a target linking runel_ui), not with the core-only benchmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "config/AreaBase.h"
#include "config/Config.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "model/MessageBase.h"
#include "ui/AreaTreeView.h"
#include "ui/SubjectList.h"
#include "ui/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double TimeCore(const std::string& path) {
    Area echo;
    echo.BaseType = kBaseSquish;
    echo.Path = path;
    const auto start = Clock::now();
    MessageBase* base = GetBase(echo);
    base->Rescan();
    base->LoadAll(1);
    return MsSince(start);
}

/// A home with one profile whose tree holds the area; its last-read mark in the middle.
void WriteHome(const std::string& path) {
    FreeConfig();
    auto user = std::make_unique<Profile>();
    user->UserName = "Timing";
    user->UserId = 1;
    auto echo = std::make_unique<Area>();
    echo->Name = "Big";
    echo->Tag = "BIG";
    echo->BaseType = kBaseSquish;
    echo->Path = path;
    auto node = std::make_unique<AreaNode>();
    node->Echo = echo.get();
    user->AreaTree.push_back(std::move(node));
    CurrentUser = user.get();
    MessageBase* base = GetBase(*echo);
    base->Rescan();
    base->SetLastRead(base->GetMessage(base->Count() / 2));
    base->WriteLastRead();
    CurrentUser = nullptr;
    Areas.push_back(std::move(echo));
    Users.push_back(std::move(user));
    SaveConfig();
    FreeConfig();
}

double TimeWindow(MainWindow& mainWindow) {
    AreaNode* node = CurrentUser->AreaTree.front().get();
    mainWindow.areaTree->SelectNode(nullptr);
    QApplication::processEvents();
    // From a base that has read nothing yet, as on the first visit of the area.
    CreateBase(*node->Echo);
    const auto start = Clock::now();
    mainWindow.areaTree->SelectNode(node);
    mainWindow.subjectList->repaint();
    mainWindow.repaint();
    QApplication::processEvents();
    const double ms = MsSince(start);
    if (mainWindow.subjectList->SelectedRow() != mainWindow.subjectList->Count() / 2)
        std::fprintf(stderr, "warning: row %d selected of %d\n",
                     mainWindow.subjectList->SelectedRow(), mainWindow.subjectList->Count());
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s AREA.sqd [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string path = std::filesystem::absolute(argv[1]).string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("runel-timing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    SetRunelHome(home.string());
    WriteHome(path);

    TimeCore(path); // warm the file cache
    std::vector<double> core, window;
    for (int i = 0; i < rounds; ++i)
        core.push_back(TimeCore(path));
    {
        MainWindow mainWindow({QStringLiteral("runel"), QStringLiteral("-U1")});
        mainWindow.resize(1000, 700);
        mainWindow.show();
        QApplication::processEvents();
        TimeWindow(mainWindow);
        for (int i = 0; i < rounds; ++i)
            window.push_back(TimeWindow(mainWindow));
        std::printf("messages listed: %d\n", mainWindow.subjectList->Count());
    }
    const double c = Median(core), w = Median(window);
    std::printf("core Rescan+LoadAll(1): %.1f ms\nwindow open+list+show:  %.1f ms\nratio: %.2f\n",
                c, w, w / c);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
