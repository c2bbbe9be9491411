// The About dialog and its memory figures; the node and point information window.
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include "DialogTestUtil.h"
#include "ui/AboutDialog.h"
#include "ui/NodeInfoWindow.h"
#include "ui/SmallWidgets.h"

namespace {

// The head of a /proc/meminfo of a small machine.
const char kMemInfo[] = "MemTotal:          65536 kB\n"
                        "MemFree:            1024 kB\n"
                        "MemAvailable:      41287 kB\n"
                        "Buffers:             512 kB\n"
                        "Cached:             8192 kB\n";

class LocaleGuard {
public:
    // The initializer runs before the body, so FOld holds the default that was in force before
    // setDefault replaces it. The destructor puts it back even when a fatal assertion leaves the
    // test early.
    explicit LocaleGuard(const QLocale& locale) : FOld(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

} // namespace

TEST(MemInfo, DegenerateTextsAreInvalid) {
    EXPECT_FALSE(ParseMemInfo("").Valid);
    // A usable total is the precondition for a valid status: the load is a share of the total, so
    // a missing, zero or non-numeric MemTotal leaves nothing to divide by.
    EXPECT_FALSE(ParseMemInfo("MemFree: 12 kB\n").Valid);
    EXPECT_FALSE(ParseMemInfo("MemTotal: 0 kB\n").Valid);
    EXPECT_FALSE(ParseMemInfo("MemTotal: lots\n").Valid);
    EXPECT_FALSE(ReadMemoryStatus("no/such/meminfo").Valid);
    // A default-constructed status counts as invalid, and both formatters answer it with an empty
    // text instead of zeros.
    EXPECT_TRUE(FormatPhysicalMemory(MemoryStatus()).isEmpty());
    EXPECT_TRUE(FormatMemoryLoad(MemoryStatus()).isEmpty());
}

TEST(MemInfo, TotalAndAvailableAreRead) {
    const MemoryStatus s = ParseMemInfo(kMemInfo);
    ASSERT_TRUE(s.Valid);
    EXPECT_EQ(s.TotalKB, 65536u);
    EXPECT_EQ(s.AvailKB, 41287u);
    // In use are 65536 - 41287 = 24249 kB, and 24249 / 65536 is 37.001 %, so the whole number is
    // 37.
    EXPECT_EQ(MemoryLoad(s), 37);
}

TEST(MemInfo, WithoutMemAvailableFreeMemoryIsUsed) {
    const MemoryStatus s = ParseMemInfo("MemTotal: 1000 kB\nMemFree: 250 kB\n");
    ASSERT_TRUE(s.Valid);
    EXPECT_EQ(s.AvailKB, 250u);
    // MemFree stands in for the absent MemAvailable: (1000 - 250) / 1000 gives 75 %.
    EXPECT_EQ(MemoryLoad(s), 75);
}

TEST(MemInfo, AvailableAboveTotalMeansNothingInUse) {
    const MemoryStatus s = ParseMemInfo("MemTotal: 1000 kB\nMemAvailable: 5000 kB\n");
    // 1000 - 5000 would fall below zero, or wrap round in an unsigned type, so the load has to
    // stop at 0.
    EXPECT_EQ(MemoryLoad(s), 0);
}

TEST(MemInfo, FiguresAreFormattedWithTheLocaleGrouping) {
    const MemoryStatus s = ParseMemInfo(kMemInfo);
    {
        // Each guard lives in its own block, so the previous default is back before the next
        // locale is set.
        LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(FormatPhysicalMemory(s), QStringLiteral("65,536 KB"));
        EXPECT_EQ(FormatMemoryLoad(s), QStringLiteral("37 %"));
    }
    {
        LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FormatPhysicalMemory(s), QStringLiteral("65.536 KB"));
    }
    {
        LocaleGuard guard(QLocale::c());
        // Qt's C locale omits group separators by default, yet the grouped form with a comma is
        // expected here too.
        EXPECT_EQ(FormatPhysicalMemory(s), QStringLiteral("65,536 KB"));
    }
}

TEST(AboutDialog, ShowsVersionAndFiguresAndScrollsOnlyWhileShown) {
    // The figures are formatted with the default locale, so it is fixed before the dialog is
    // created and kept until the end of the test.
    LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Runel"));
    EXPECT_EQ(Find<QLabel>(&dialog, "versionLabel")->text(), QStringLiteral("0.15b"));
    EXPECT_EQ(Find<QLabel>(&dialog, "qtVersionLabel")->text(), QString::fromLatin1(qVersion()));
    EXPECT_EQ(Find<QLabel>(&dialog, "licenceLabel")->text(), QStringLiteral("GPL-3.0-or-later"));
    EXPECT_EQ(Find<QToolButton>(&dialog, "homePageButton")->text(),
              QStringLiteral("https://runel.example.org/"));
    // No caption names another system's memory.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("Windows")))
            << label->text().toStdString();
    // Fixed figures replace those of the running machine, which makes the texts below predictable.
    dialog.SetMemoryStatus(ParseMemInfo(kMemInfo));
    // The memory available to programs, not the machine's total.
    EXPECT_EQ(Find<QLabel>(&dialog, "availableMemoryLabel")->text(), QStringLiteral("41,287 KB"));
    EXPECT_EQ(Find<QLabel>(&dialog, "memoryLoadLabel")->text(), QStringLiteral("37 %"));
    auto* panel = Find<ScrollPanel>(&dialog, "creditsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Lines().contains(QStringLiteral("Design and Programming")));
    EXPECT_FALSE(panel->Active());

    ModalAnswerer answer;
    bool scrolling = false;
    // The action has to be queued before ShowAboutBox, which returns only after the box is closed.
    // It reads the panel's state while the box is open, and the click on OK then ends the modal
    // loop.
    answer.Then([&](QWidget* w) {
        scrolling = panel->Active();
        Find<QPushButton>(w, "okButton")->click();
    });
    // ShowAboutBox shows the dialog this pointer names, so the panel looked up above is the one on
    // screen. The pointer is reset before the local dialog goes out of scope, or it would dangle.
    SharedAboutDialog = &dialog;
    ShowAboutBox(nullptr);
    SharedAboutDialog = nullptr;
    EXPECT_TRUE(scrolling);
    EXPECT_FALSE(panel->Active());
}

TEST(AboutDialog, TheSystemFiguresAreFilledAtCreation) {
    AboutDialog dialog;
    const MemoryStatus s = ReadMemoryStatus();
    // Systems without a readable memory file have no figures to show, so the test is skipped there
    // instead of failing.
    if (!s.Valid)
        GTEST_SKIP() << "no memory figures on this system";
    // The values change from run to run, so just the unit at the end is checked.
    EXPECT_TRUE(
        Find<QLabel>(&dialog, "availableMemoryLabel")->text().endsWith(QStringLiteral(" KB")));
    EXPECT_TRUE(Find<QLabel>(&dialog, "memoryLoadLabel")->text().endsWith(QStringLiteral(" %")));
}

TEST(ScrollPanel, StepsWrapAroundAfterAFullTurn) {
    ScrollPanel panel;
    panel.resize(100, 40);
    panel.SetLines({QStringLiteral("a"), QStringLiteral("b")});
    // A full turn is the height of the two lines plus the visible height. With a 15 pixel font and
    // 40 pixels of contents it is 70 steps, and the offset runs from 0 to 69.
    const int period = 2 * panel.fontMetrics().height() + panel.contentsRect().height();
    // One step short of the turn the offset is still at its largest value; the next step must give
    // 0, not the period itself.
    for (int i = 0; i < period - 1; ++i)
        panel.ScrollStep();
    EXPECT_EQ(panel.Offset(), period - 1);
    panel.ScrollStep();
    EXPECT_EQ(panel.Offset(), 0);
}

// ---------------------------------------------------------------------------------------------

TEST(NodeInfoWindow, ShowsTheSenderAndLeavesTheNodeLinesEmpty) {
    NodeInfoWindow info;
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Node & Point information"));
    ModalAnswerer answer;
    // The texts are copied out while the window is open. Asking the map for a name it lacks gives
    // an empty text, so the address and sysop checks below also show that the action ran.
    std::map<std::string, QString> seen;
    auto grab = [&](QWidget* w) {
        for (const char* name : {"addressLabel", "bbsNameLabel", "sysopNameLabel", "locationLabel",
                                 "phoneLabel", "flagsLabel"})
            seen[name] = Find<ShadowLabel>(w, name)->text();
        Find<QPushButton>(w, "okButton")->click();
    };
    // The action is kept in a named variable because it is queued twice, once for each showing.
    answer.Then(grab);
    SharedNodeInfoWindow = &info;
    ShowNodeInfo(nullptr, QStringLiteral("2:5020/1.7"), QString::fromUtf8("Иван Петров"));
    EXPECT_EQ(seen["addressLabel"], QStringLiteral("2:5020/1.7"));
    EXPECT_EQ(seen["sysopNameLabel"], QString::fromUtf8("Иван Петров"));
    for (const char* name : {"bbsNameLabel", "locationLabel", "phoneLabel", "flagsLabel"})
        EXPECT_TRUE(seen[name].isEmpty()) << name;

    // Reused: every showing takes the texts it is given now.
    answer.Then(grab);
    // The same window object is shown again, and the second run overwrites the entries in the map,
    // so a text left over from the first showing would fail the checks.
    ShowNodeInfo(nullptr, QStringLiteral("2:5020/2"), QStringLiteral("Other"));
    SharedNodeInfoWindow = nullptr;
    EXPECT_EQ(seen["addressLabel"], QStringLiteral("2:5020/2"));
    EXPECT_EQ(seen["sysopNameLabel"], QStringLiteral("Other"));
}
