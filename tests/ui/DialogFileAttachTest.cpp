// The file attach dialog: one netmail message per file in the netmail outbound area, read
// back from the base with its subject, attributes, addresses and kludges; the address
// errors that keep the dialog open; the embedded chooser's "&Ok".
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "DialogTestUtil.h"
#include "compose/KludgeFlags.h"
#include "config/AreaBase.h"
#include "model/Message.h"
#include "ui/FileAttachDialog.h"
#include "ui/QtText.h"
#include "ui/ShadowGroupBox.h"

namespace {

namespace fs = std::filesystem;

class FileAttachTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        // One directory per test and process: the tests may run side by side.
        // Short, since the *.MSG header keeps 71 characters of the subject (the path).
        Dir_ =
            fs::temp_directory_path() /
            ("rfa-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::hash<std::string>()(
                                ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                            100000));
        fs::remove_all(Dir_);
        fs::create_directories(Dir_ / "netmail");
        for (const char* name : {"first.zip", "second.txt"})
            std::ofstream(Dir_ / name) << name;
        Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 100, 5)));
        Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 101, 0)));
        NetmailOut = std::make_unique<Area>();
        NetmailOut->Tag = "NETMAIL";
        NetmailOut->Path = (Dir_ / "netmail").string() + "/";
        NetmailOut->AreaType = kAreaNetmail;
        NetmailOut->DefaultAttr = kAttrPrivate | kAttrLocal;
        CurrentUser = AddUser("Ivan Petrov", 1);
    }
    void TearDown() override {
        NetmailOut.reset();
        Akas.clear();
        fs::remove_all(Dir_);
        ConfigFixture::TearDown();
    }
    QString File(const char* name) const { return Utf8ToQString((Dir_ / name).string()); }

    // The messages of the outbound directory as a fresh base reads them.
    struct Stored {
        Area Echo;
        std::vector<Message*> Messages;
    };
    std::unique_ptr<Stored> ReadBack() const {
        auto stored = std::make_unique<Stored>();
        stored->Echo.Path = NetmailOut->Path;
        stored->Echo.AreaType = kAreaNetmail;
        CreateBase(stored->Echo);
        stored->Echo.Base->LoadAll(2);
        for (int i = 0; i < stored->Echo.Base->Count(); ++i)
            stored->Messages.push_back(stored->Echo.Base->GetMessage(i));
        return stored;
    }
    static bool HasKludge(const Message& msg, const std::string& prefix) {
        for (const std::string& line : msg.Kludges)
            if (line.rfind("\x01" + prefix, 0) == 0)
                return true;
        return false;
    }
    fs::path Dir_;
};

TEST_F(FileAttachTest, WritesOneNetmailMessagePerFileThatReadsBack) {
    FileAttachDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File Attach"));
    auto* origin = Find<QComboBox>(&dialog, "originCombo");
    ASSERT_EQ(origin->count(), 2);
    EXPECT_EQ(origin->currentText(), QStringLiteral("2:5020/100.5"));
    Find<QLineEdit>(&dialog, "destinationEdit")->setText(QStringLiteral("2:5020/200"));
    Find<QCheckBox>(&dialog, "crashCheck")->setChecked(true);
    Find<ShadowRadioGroup>(&dialog, "sentFileGroup")->SetItemIndex(2); // Kill/Sent
    ASSERT_TRUE(dialog.SendFiles({File("first.zip"), File("second.txt")}));
    dialog.hide();

    auto stored = ReadBack();
    ASSERT_EQ(stored->Messages.size(), 2u);
    const char* names[] = {"first.zip", "second.txt"};
    for (size_t i = 0; i < 2; ++i) {
        const Message& msg = *stored->Messages[i];
        EXPECT_EQ(msg.Subject, (Dir_ / names[i]).string());
        EXPECT_EQ(msg.FromName, "Ivan Petrov");
        EXPECT_EQ(msg.ToName, FileAttachDialog::kRecipientName);
        EXPECT_EQ(msg.FromAddr, MakeAddr(2, 5020, 100, 5));
        EXPECT_EQ(msg.ToAddr, MakeAddr(2, 5020, 200, 0));
        EXPECT_EQ(msg.Attr & ~kAttrScanned,
                  kAttrPrivate | kAttrLocal | kAttrCrash | kAttrFileAttached);
        EXPECT_EQ(KludgeFlagBits(msg.Kludges), unsigned(kFlagDIR | kFlagKFS));
        for (const char* kludge : {"FLAGS DIR KFS", "FMPT 5", "INTL 2:5020/200 2:5020/100",
                                   "MSGID: 2:5020/100.5 ", "CHRS: CP866 2", "PID:"})
            EXPECT_TRUE(HasKludge(msg, kludge)) << kludge;
        EXPECT_FALSE(HasKludge(msg, "TOPT"));
        // No text, tearline or origin: at most the one empty line an empty text reads as.
        EXPECT_LE(msg.Body.size(), 1u);
        EXPECT_TRUE(msg.Body.empty() || msg.Body[0].empty());
    }
}

TEST_F(FileAttachTest, TransitNormalWithoutImmediateSetsTheTransitBitAndNoFlags) {
    FileAttachDialog dialog;
    dialog.show();
    Find<QLineEdit>(&dialog, "destinationEdit")->setText(QStringLiteral("2:5020/200.3"));
    Find<ShadowRadioGroup>(&dialog, "routingGroup")->SetItemIndex(1);
    Find<QCheckBox>(&dialog, "holdCheck")->setChecked(true);
    ASSERT_TRUE(dialog.SendFiles({File("first.zip")}));
    dialog.hide();
    auto stored = ReadBack();
    ASSERT_EQ(stored->Messages.size(), 1u);
    const Message& msg = *stored->Messages[0];
    EXPECT_EQ(msg.Attr & ~kAttrScanned,
              kAttrPrivate | kAttrLocal | kAttrHold | kAttrInTransit | kAttrFileAttached);
    EXPECT_EQ(FindFlagsKludge(msg.Kludges), -1);
    EXPECT_TRUE(HasKludge(msg, "TOPT 3"));

    // Immediate and Truncate/Sent, kept from the use before for the rest.
    dialog.show();
    Find<QCheckBox>(&dialog, "immediateCheck")->setChecked(true);
    Find<ShadowRadioGroup>(&dialog, "sentFileGroup")->SetItemIndex(1);
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "holdCheck")->isChecked());
    ASSERT_TRUE(dialog.SendFiles({File("second.txt")}));
    dialog.hide();
    stored = ReadBack();
    ASSERT_EQ(stored->Messages.size(), 2u);
    EXPECT_EQ(KludgeFlagBits(stored->Messages[1]->Kludges), unsigned(kFlagIMM | kFlagTFS));
}

// An address that cannot be read is reported and nothing is written.
TEST_F(FileAttachTest, AnUnreadableAddressSaysSoAndWritesNothing) {
    struct AddressCase {
        const char* Destination;
        bool NoAkas;
        const char* Error;
    };
    const AddressCase cases[] = {
        {"", false, "Destination address not valid !!!"},
        {"2:x/200", false, "Destination address not valid !!!"},
        {"2:5020/200", true, "Origin address not valid !!!"},
    };
    for (const AddressCase& c : cases) {
        if (c.NoAkas)
            Akas.clear();
        FileAttachDialog dialog;
        dialog.show();
        Find<QLineEdit>(&dialog, "destinationEdit")->setText(QString::fromLatin1(c.Destination));
        ModalAnswerer answers;
        answers.Then([&c](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString::fromLatin1(c.Error));
            box->accept();
        });
        EXPECT_FALSE(dialog.SendFiles({File("first.zip")})) << c.Destination;
        EXPECT_EQ(answers.Pending(), 0u);
        dialog.hide();
        EXPECT_TRUE(ReadBack()->Messages.empty()) << c.Destination;
    }
}

// The chooser's "&Ok" with an empty destination keeps the dialog open; with an address it
// sends the chosen file and closes the dialog.
TEST_F(FileAttachTest, TheChoosersOkSendsAndClosesOnlyWithAValidDestination) {
    FileAttachDialog dialog;
    ModalAnswerer answers;
    answers.Then([this](QWidget* w) {
        auto* chooser = Find<QFileDialog>(w, "fileChooser");
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->isVisible());
        chooser->setDirectory(File(""));
        chooser->selectFile(QStringLiteral("first.zip"));
        QMetaObject::invokeMethod(chooser, "accept");
    });
    answers.Then([&dialog](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(),
                  QStringLiteral("Destination address not valid !!!"));
        box->close();
        // Back in the dialog, which stays open: a valid address, and the chooser's Ok again.
        QTimer::singleShot(0, &dialog, [&dialog] {
            EXPECT_TRUE(dialog.isVisible());
            Find<QLineEdit>(&dialog, "destinationEdit")->setText(QStringLiteral("2:5020/200"));
            QMetaObject::invokeMethod(Find<QFileDialog>(&dialog, "fileChooser"), "accept");
        });
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(answers.Pending(), 0u);
    auto stored = ReadBack();
    ASSERT_EQ(stored->Messages.size(), 1u);
    EXPECT_EQ(stored->Messages[0]->Subject, (Dir_ / "first.zip").string());

    // The next use shows the chooser again; its Cancel closes the dialog.
    answers.Then([](QWidget* w) {
        auto* chooser = Find<QFileDialog>(w, "fileChooser");
        EXPECT_TRUE(chooser->isVisible());
        QMetaObject::invokeMethod(chooser, "reject");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(ReadBack()->Messages.size(), 1u);
}

} // namespace
