// The main window over bases written by real FTN software: every message of a tosser's Squish
// echo area and of two *.MSG netmail folders is shown, header and text as the core reads them.
// The bases are copied into the test home first, since opening an area writes its last-read
// mark.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

#include <QLabel>
#include <QLineEdit>

namespace fs = std::filesystem;

namespace {

const std::string kRealBases = std::string(RUNEL_TESTDATA_DIR) + "/real/bases/";

struct RealArea {
    const char* Source; ///< below the real bases folder
    uint8_t BaseType;
    uint8_t AreaType;
    int Messages; ///< listed by the core
};

std::string AreaTestName(const ::testing::TestParamInfo<RealArea>& info) {
    std::string name;
    for (const char* c = info.param.Source; *c != '\0' && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class MainRealBases : public ::testing::TestWithParam<RealArea> {
protected:
    TestHome Home;
};

TEST_P(MainRealBases, EveryMessageIsShownAsTheCoreReadsIt) {
    const RealArea& real = GetParam();
    const fs::path source = kRealBases + real.Source;
    ASSERT_TRUE(fs::exists(source)) << source;
    auto echo = std::make_unique<Area>();
    echo->Name = "Real";
    echo->Tag = "REAL";
    echo->BaseType = real.BaseType;
    echo->AreaType = real.AreaType;
    if (real.BaseType == kBaseSquish) {
        for (const char* ext : {".sqd", ".sqi", ".sql"}) {
            fs::path from = source;
            from.replace_extension(ext);
            fs::copy_file(from, Home.PathOf(std::string("real") + ext));
        }
        echo->Path = Home.PathOf("real.sqd");
    } else {
        fs::copy(source, Home.PathOf("real"));
        echo->Path = Home.PathOf("real") + "/";
    }
    for (const auto& entry : fs::recursive_directory_iterator(Home.Dir))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    Profile* user = Home.AddUser("Point Operator", 1);
    user->AreaTree.push_back(AreaEntry(echo.get()));
    Areas.push_back(std::move(echo));
    TestHome::Save();

    // The same area read by the core alone, to compare with.
    Area reference;
    reference.BaseType = real.BaseType;
    reference.AreaType = real.AreaType;
    reference.Path = real.BaseType == kBaseSquish ? source.string() : source.string() + "/";
    MessageBase* refBase = GetBase(reference);
    refBase->Rescan();
    ASSERT_EQ(refBase->Count(), real.Messages);

    ModalWatchdog watchdog;
    MainWindow window(Args({"-U1"}));
    window.areaTree->SelectNode(CurrentUser->AreaTree.front().get());
    ASSERT_EQ(window.subjectList->Count(), real.Messages);
    int withText = 0;
    for (int row = 0; row < real.Messages; ++row) {
        window.subjectList->SelectRow(row);
        Message* want = refBase->GetMessage(row);
        want->Load(2);
        SCOPED_TRACE("message " + std::to_string(row + 1));
        ASSERT_EQ(window.messageHeader->positionLabel->text(),
                  QStringLiteral("%1 / %2").arg(row + 1).arg(real.Messages));
        EXPECT_EQ(window.messageHeader->subjectField->text(), Utf8ToQString(want->Subject));
        EXPECT_EQ(window.messageHeader->fromNameField->text(), Utf8ToQString(want->FromName));
        EXPECT_EQ(window.messageHeader->toNameField->text(), Utf8ToQString(want->ToName));
        EXPECT_EQ(window.messageHeader->fromAddressField->text(),
                  Utf8ToQString(AddrToStr(want->FromAddr)));
        // The view holds the body wrapped at 80 columns, line for line.
        StringList wrapped;
        WrapLines(wrapped, want->Body, 80);
        QStringList expected;
        for (const std::string& line : wrapped)
            expected << Utf8ToQString(line);
        EXPECT_EQ(window.messageView->Lines(), expected);
        if (!want->Body.empty())
            ++withText;
    }
    EXPECT_GT(withText, real.Messages / 2);
    EXPECT_TRUE(watchdog.Closed.isEmpty()) << watchdog.Closed.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Bases, MainRealBases,
    ::testing::Values(RealArea{"squish/ru.linux.chainik.sqd", kBaseSquish, kAreaEchomail, 1834},
                      RealArea{"msg/pointmaster-1998-netmail", kBaseFido, kAreaNetmail, 19},
                      RealArea{"msg/pointmaster-2002-out", kBaseFido, kAreaNetmail, 3}),
    AreaTestName);

} // namespace
