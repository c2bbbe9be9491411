// Messages in other charsets in the main window: each shown in the charset it was written in,
// the header naming a charset that is not the area's or a kludge's name Runel did not know,
// and the View menu's and the view's context menu's "Charset" re-reading the message shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "MainTestHome.h"
#include "model/Charset.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/SubjectList.h"

namespace {

struct Letter {
    const char* Charset;
    const char* From;
    const char* Subject;
    const char* Line;
    const char* StoredFrom; ///< the sender's name as the *.MSG header holds it
};

const Letter kLetters[] = {
    {"LATIN-1", "Fran\u00e7ois Lef\u00e8vre", "Caf\u00e9 \u00e0 Besan\u00e7on",
     "\u00e0 \u00e2 \u00e7 \u00e9 \u00e8 \u00ea \u00eb \u00ee \u00ef \u00f4 \u00f9 \u00fb",
     "Fran\xe7ois Lef\xe8vre"},
    {"KOI8-R", "\u0421\u0435\u0440\u0433\u0435\u0439 \u0401\u043b\u043a\u0438\u043d",
     "\u041f\u0440\u0438\u0432\u0435\u0442", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451",
     "\xf3\xc5\xd2\xc7\xc5\xca \xb3\xcc\xcb\xc9\xce"},
    {"UTF-8", "J\u00fcrgen Wei\u00df", "Gr\u00fc\u00dfe \u2014 \u65e5\u672c",
     "\u00e4\u00f6\u00fc \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u20ac",
     "J\xc3\xbcrgen Wei\xc3\x9f"},
};

AreaTestMessage LetterMessage(const Letter& l) {
    AreaTestMessage m{l.Subject, l.From, "All", {l.Line}};
    m.Charset = l.Charset;
    m.Kludges = {std::string("\x01") + "CHRS: " + l.Charset + (l.Charset[0] == 'U' ? " 4" : " 2")};
    return m;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MainCharset : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    Area* Echo = nullptr;

    void Open(const std::vector<AreaTestMessage>& msgs) {
        Profile* user = Home.AddUser("Point Operator", 1);
        Echo = Home.AddArea(kBaseFido, "World", "WORLD", msgs);
        user->AreaTree.push_back(AreaEntry(Echo));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Echo = CurrentUser->AreaTree[0]->Echo; // the configuration as the window read it
        Window->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    }
    void TearDown() override { Window.reset(); }

    /// The *.MSG files of the area in the order of their numbers.
    std::vector<std::string> MessageFiles() const {
        std::vector<std::pair<int, std::string>> files;
        for (const auto& entry : std::filesystem::directory_iterator(Echo->Path)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".msg")
                files.emplace_back(std::stoi(name), entry.path().string());
        }
        std::sort(files.begin(), files.end());
        std::vector<std::string> paths;
        for (const auto& f : files)
            paths.push_back(f.second);
        return paths;
    }
    QString Subject() const { return Window->messageHeader->subjectField->text(); }
    QString CharsetText() const { return Window->messageHeader->charsetLabel->text(); }
    QAction* CharsetAction(const QString& name) const {
        return Window->findChild<QAction*>(name);
    }
    QString Checked() const {
        QAction* a = Window->charsetGroup->checkedAction();
        return a ? a->objectName() : QString();
    }
};

TEST_F(MainCharset, EachMessageShowsInTheCharsetItWasWrittenIn) {
    std::vector<AreaTestMessage> msgs;
    for (const Letter& l : kLetters)
        msgs.push_back(LetterMessage(l));
    Open(msgs);
    ASSERT_EQ(Window->subjectList->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const Letter& l = kLetters[i];
        SCOPED_TRACE(l.Charset);
        // Stored in its own charset: the header's name field holds those bytes.
        const std::string file = ReadBytes(MessageFiles().at(static_cast<size_t>(i)));
        ASSERT_GE(file.size(), 36u);
        EXPECT_EQ(file.substr(0, std::char_traits<char>::length(l.StoredFrom)), l.StoredFrom);

        Window->subjectList->SelectRow(i);
        EXPECT_EQ(Subject(), QString::fromUtf8(l.Subject));
        EXPECT_EQ(Window->messageHeader->fromNameField->text(), QString::fromUtf8(l.From));
        EXPECT_EQ(Window->messageView->Lines().value(0), QString::fromUtf8(l.Line));
        // The area reads CP866: the header names the charset the message was read in.
        EXPECT_EQ(CharsetText(), QStringLiteral("Charset: ") + QString::fromLatin1(l.Charset));
        EXPECT_EQ(Checked(), QStringLiteral("charsetAutomaticAction"));
    }
}

TEST_F(MainCharset, AMessageInTheAreasCharsetShowsNoCharsetAndAnUnknownNameIsShown) {
    AreaTestMessage plain{"\u041f\u0440\u0438\u0432\u0435\u0442", "Ann", "All", {"\u0422\u0435\u043a\u0441\u0442"}};
    AreaTestMessage unknown{"\u041c\u0438\u0440", "Bob", "All", {"x"}, {"\x01" "CHRS: X-MARTIAN 2"}};
    Open({plain, unknown});
    Window->subjectList->SelectRow(0);
    EXPECT_EQ(Subject(), QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_TRUE(CharsetText().isEmpty()) << CharsetText().toStdString();
    // A name Runel does not know: read in the area's charset, and the name is shown.
    Window->subjectList->SelectRow(1);
    EXPECT_EQ(Subject(), QString::fromUtf8("\u041c\u0438\u0440"));
    EXPECT_EQ(CharsetText(), QStringLiteral("Unknown charset: X-MARTIAN"));
}

TEST_F(MainCharset, TheCharsetMenuReReadsTheMessageUntilAnotherIsShown) {
    Open({LetterMessage(kLetters[0]), AreaTestMessage{"Other"}});
    QMenu* view = nullptr;
    for (QAction* a : Window->menuBar()->actions())
        if (a->text() == QStringLiteral("&View"))
            view = a->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(Window->charsetMenu->menuAction()));
    EXPECT_EQ(Window->charsetMenu->title(), QStringLiteral("Charset"));
    // "Automatic" and every charset Runel reads.
    EXPECT_EQ(Window->charsetGroup->actions().size(),
              static_cast<qsizetype>(KnownCharsets().size() + 1));

    Window->subjectList->SelectRow(0);
    ASSERT_EQ(Subject(), QString::fromUtf8(kLetters[0].Subject));
    // LATIN-1's é (0xE9) is щ in CP866, à (0xE0) is р, ç (0xE7) is ч.
    CharsetAction(QStringLiteral("charsetAction_CP866"))->trigger();
    EXPECT_EQ(Subject(), QString::fromUtf8("Caf\u0449 \u0440 Besan\u0447on"));
    EXPECT_EQ(Checked(), QStringLiteral("charsetAction_CP866"));
    EXPECT_EQ(CharsetText(), QStringLiteral("Charset: CP866"));
    // Shown again (the hidden lines switched on): the choice holds.
    Window->hiddenInfoAction->trigger();
    EXPECT_EQ(Subject(), QString::fromUtf8("Caf\u0449 \u0440 Besan\u0447on"));
    Window->hiddenInfoAction->trigger();

    // Another message shown: back to what the kludges say.
    Window->subjectList->SelectRow(1);
    EXPECT_EQ(Checked(), QStringLiteral("charsetAutomaticAction"));
    Window->subjectList->SelectRow(0);
    EXPECT_EQ(Subject(), QString::fromUtf8(kLetters[0].Subject));
    EXPECT_EQ(Checked(), QStringLiteral("charsetAutomaticAction"));

    // "Automatic" after a choice reads it as its kludges say.
    CharsetAction(QStringLiteral("charsetAction_KOI8-R"))->trigger();
    EXPECT_NE(Subject(), QString::fromUtf8(kLetters[0].Subject));
    CharsetAction(QStringLiteral("charsetAutomaticAction"))->trigger();
    EXPECT_EQ(Subject(), QString::fromUtf8(kLetters[0].Subject));
    EXPECT_EQ(CharsetText(), QStringLiteral("Charset: LATIN-1"));
}

TEST_F(MainCharset, TheViewsContextMenuHoldsTheCharsetMenu) {
    Open({LetterMessage(kLetters[1])});
    Window->show();
    Window->subjectList->SelectRow(0);
    emit Window->messageView->customContextMenuRequested(QPoint(2, 2));
    QMenu* popup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("messageViewMenu") && w->isVisible())
            popup = qobject_cast<QMenu*>(w);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->actions().contains(Window->charsetMenu->menuAction()));
    popup->close();
    // Without a message shown there is nothing to re-read.
    EXPECT_TRUE(Window->charsetMenu->isEnabled());
    Window->areaTree->SelectNode(nullptr);
    Window->ClearMessageHeader();
    EXPECT_FALSE(Window->charsetMenu->isEnabled());
}

} // namespace
