// The area editor and the address form, driven as the general setup drives them: every
// field shown and stored, the base kind and path rules, the type and flag clicks, and the
// address form's number and domain rules.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "DialogTestUtil.h"
#include "bases/FidoBase.h"
#include "bases/JamBase.h"
#include "bases/SquishBase.h"
#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "config/Options.h"
#include "model/Charset.h"
#include "ui/AddressDialog.h"
#include "ui/AreaEditorDialog.h"
#include "ui/QtText.h"

namespace {

// The area tests share the global lists Areas, Akas and Origins, so the fixture empties them on
// both sides of each test. Without that, an address or origin left by one test would change the
// combo counts that another one checks.
class AreaEditorTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        ClearLists();
    }
    // Runs in the reverse order of SetUp: the lists go first, while whatever the base fixture set
    // up still stands.
    void TearDown() override {
        ClearLists();
        ConfigFixture::TearDown();
    }
    static void ClearLists() {
        Areas.clear();
        Akas.clear();
        Origins.clear();
    }
    // Parses the text and appends the address to Akas, which owns it. The returned pointer stays
    // good when more addresses are added, because the list holds unique pointers, but it dangles
    // once ClearLists has run.
    static FtnAddr* AddAka(const std::string& text) {
        Akas.push_back(std::make_unique<FtnAddr>(StrToAddr(text)));
        return Akas.back().get();
    }
    // Goes through click(), so the button emits its clicked signal as it would for a user;
    // setChecked() would emit only toggled. The lookup is by QAbstractButton, so radio buttons,
    // check boxes and push buttons all work.
    static void Click(QWidget* root, const char* name) {
        Find<QAbstractButton>(root, name)->click();
    }
};

TEST_F(AreaEditorTest, ShowsEveryFieldAndOkStoresTheEdits) {
    AddAka("2:5020/100.5");
    FtnAddr* second = AddAka("2:5020/200@fidonet");
    Origins = {"First origin", "Second origin"};
    Area echo;
    echo.Name = "Russian sysops";
    echo.Path = "/fido/su.sysop.sqd";
    echo.Tag = "SU.SYSOP";
    // This text is deliberately not in Origins. The combo must still show it, while its list keeps
    // just the two configured origins.
    echo.Origin = "Old origin";
    echo.AreaType = kAreaEchomail;
    echo.BaseType = kBaseSquish;
    echo.DefaultAttr = kAttrPrivate | kAttrHold;
    echo.AreaFlags = kFlagAddOrigin;
    echo.Aka = second;

    // The answers must be queued before EditArea is called, because that call returns only when
    // the form has been closed, and closing it is the job of the queued step.
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Runel Edit Echo"));
        EXPECT_EQ(Find<QLineEdit>(w, "nameEdit")->text(), QStringLiteral("Russian sysops"));
        EXPECT_EQ(Find<QLineEdit>(w, "pathEdit")->text(), QStringLiteral("/fido/su.sysop.sqd"));
        EXPECT_EQ(Find<QLineEdit>(w, "tagEdit")->text(), QStringLiteral("SU.SYSOP"));
        auto* origin = Find<QComboBox>(w, "originCombo");
        EXPECT_EQ(origin->currentText(), QStringLiteral("Old origin"));
        EXPECT_EQ(origin->count(), 2);
        auto* aka = Find<QComboBox>(w, "akaCombo");
        EXPECT_EQ(aka->count(), 2);
        // The address was entered without a point, yet the form spells it out as .0.
        EXPECT_EQ(aka->currentText(), QStringLiteral("2:5020/200.0@fidonet"));
        EXPECT_TRUE(Find<QRadioButton>(w, "echomailTypeRadio")->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(w, "squishBaseRadio")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(w, "privateAttrCheck")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(w, "holdAttrCheck")->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(w, "crashAttrCheck")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(w, "addOriginCheck")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(w, "randomOriginCheck")->isEnabled());
        EXPECT_EQ(static_cast<AreaEditorDialog*>(w)->PathFilter(),
                  QStringLiteral("Squish files (*.sqd *.SQD)"));

        Find<QLineEdit>(w, "nameEdit")->setText(QString::fromUtf8("Сисопы"));
        Find<QLineEdit>(w, "tagEdit")->setText(QStringLiteral("SU.SYSOP.TALK"));
        Find<QComboBox>(w, "originCombo")->setCurrentIndex(1);
        Find<QComboBox>(w, "akaCombo")->setCurrentIndex(0);
        Find<QCheckBox>(w, "holdAttrCheck")->setChecked(false);
        Find<QCheckBox>(w, "crashAttrCheck")->setChecked(true);
        Find<QCheckBox>(w, "useTemplateCheck")->setChecked(true);
        // The random origin box can be used because add origin is still ticked from the area's own
        // flags.
        Find<QCheckBox>(w, "randomOriginCheck")->setChecked(true);
        // Clicked after the other edits, so the values checked below also show that choosing
        // netmail leaves the attributes and flags as they were set.
        Click(w, "netmailTypeRadio");
        Click(w, "okButton");
    });
    ASSERT_TRUE(EditArea(echo));
    // Zero pending answers proves that the lambda ran, and with it the checks inside it.
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(echo.Name, QStringToUtf8(QString::fromUtf8("Сисопы")));
    EXPECT_EQ(echo.Tag, "SU.SYSOP.TALK");
    EXPECT_EQ(echo.Origin, "Second origin");
    EXPECT_EQ(echo.Aka, Akas[0].get());
    EXPECT_EQ(echo.AreaType, kAreaNetmail);
    // Starts as private and hold; hold was unticked and crash ticked, which leaves private and
    // crash. Private was never touched and has to survive.
    EXPECT_EQ(echo.DefaultAttr, kAttrPrivate | kAttrCrash);
    EXPECT_EQ(echo.AreaFlags, kFlagUseTemplate | kFlagAddOrigin | kFlagRandomOrigin);
    EXPECT_EQ(echo.Path, "/fido/su.sysop.sqd");
    // The area had no base assigned before the form opened, so pressing OK must have created one
    // to match the Squish choice.
    EXPECT_NE(dynamic_cast<SquishBase*>(echo.Base.get()), nullptr);
}

TEST_F(AreaEditorTest, CancelAndClosingStoreNothing) {
    Area echo;
    echo.Name = "Keep";
    echo.AreaType = kAreaLocal;
    // The empty string stands for closing the window itself instead of pressing a button. Both
    // ways out must make EditArea return false.
    for (const char* close : {"cancelButton", ""}) {
        ModalAnswerer answers;
        answers.Then([close](QWidget* w) {
            Find<QLineEdit>(w, "nameEdit")->setText(QStringLiteral("Changed"));
            Find<QRadioButton>(w, "echomailTypeRadio")->setChecked(true);
            if (*close)
                Click(w, close);
            else
                w->close();
        });
        EXPECT_FALSE(EditArea(echo)) << close;
        EXPECT_EQ(echo.Name, "Keep");
        EXPECT_EQ(echo.AreaType, kAreaLocal);
        // Leaving without OK must not create a base either.
        EXPECT_EQ(echo.Base, nullptr);
    }
}

// The *.MSG area keeps a directory whatever was typed or chosen; a Squish area the file.
TEST_F(AreaEditorTest, OkStoresTheBaseDirectoryOrFile) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("runel-area-editor-netmail-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    struct PathCase {
        uint8_t BaseType;
        std::string Typed;
        std::string Stored;
    };
    // For a *.MSG area a message file name is dropped, so d/1.MSG becomes d/, and a missing final
    // slash is added, so /fido/new/area becomes /fido/new/area/. An empty path stays empty and
    // does not turn into the root. Squish paths are stored as typed, even without the .sqd ending.
    const PathCase cases[] = {
        {kBaseFido, d + "/1.MSG", d + "/"},
        {kBaseFido, d + "/7.msg", d + "/"},
        {kBaseFido, d + "/", d + "/"},
        {kBaseFido, d, d + "/"},
        {kBaseFido, "/fido/new/area", "/fido/new/area/"},
        {kBaseFido, "", ""},
        {kBaseSquish, "/fido/su.sysop.sqd", "/fido/su.sysop.sqd"},
        {kBaseSquish, "/fido/su.sysop", "/fido/su.sysop"},
    };
    for (const PathCase& c : cases) {
        Area echo;
        echo.BaseType = c.BaseType;
        AreaEditorDialog dialog;
        // The form edits the area through this pointer, so it has to be set before show(), which
        // loads the fields. The area is declared first and therefore outlives the dialog.
        dialog.EditedEcho = &echo;
        dialog.show();
        // Typed after show(), since showing the form reloads the fields and would overwrite
        // earlier text.
        Find<QLineEdit>(&dialog, "pathEdit")->setText(Utf8ToQString(c.Typed));
        // Finishing with Accepted stores the fields just as OK does, without needing a modal loop.
        dialog.done(QDialog::Accepted);
        EXPECT_EQ(echo.Path, c.Stored) << c.Typed;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(AreaEditorTest, SwitchingTheBaseKindReplacesTheBaseAtOnce) {
    Area echo;
    echo.BaseType = kBaseFido;
    echo.Path = "/fido/netmail/";
    // Gives the area a live *.MSG base first, so the test covers replacing an existing base and
    // not just creating one where there was none.
    CreateBase(echo);
    ASSERT_NE(dynamic_cast<FidoBase*>(echo.Base.get()), nullptr);

    AreaEditorDialog dialog;
    dialog.EditedEcho = &echo;
    dialog.show();
    EXPECT_EQ(dialog.PathFilter(), QStringLiteral("FIDO base files (*.msg *.MSG)"));
    // The file filter follows the radio button straight away, before anything is accepted.
    Click(&dialog, "squishBaseRadio");
    EXPECT_EQ(dialog.PathFilter(), QStringLiteral("Squish files (*.sqd *.SQD)"));
    Find<QLineEdit>(&dialog, "pathEdit")->setText(QStringLiteral("/fido/netmail.sqd"));
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(echo.BaseType, kBaseSquish);
    // The cast tells the kinds apart by the real class of the object, so a changed BaseType with
    // the old base left in place would fail here.
    EXPECT_NE(dynamic_cast<SquishBase*>(echo.Base.get()), nullptr);
    EXPECT_EQ(echo.Path, "/fido/netmail.sqd");
}

TEST_F(AreaEditorTest, AJamAreaShowsAsJamAndStaysOne) {
    Area echo;
    echo.BaseType = kBaseJam;
    echo.Path = "/fido/jam/testjam.jhr";
    AreaEditorDialog dialog;
    dialog.EditedEcho = &echo;
    dialog.show();
    EXPECT_TRUE(Find<QRadioButton>(&dialog, "jamBaseRadio")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(&dialog, "squishBaseRadio")->isChecked());
    EXPECT_EQ(dialog.PathFilter(), QStringLiteral("JAM files (*.jhr *.JHR)"));
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(echo.BaseType, kBaseJam);
    EXPECT_NE(dynamic_cast<JamBase*>(echo.Base.get()), nullptr);
    EXPECT_EQ(echo.Path, "/fido/jam/testjam.jhr");

    // And a Squish area switched to JAM.
    Area other;
    other.BaseType = kBaseSquish;
    other.Path = "/fido/area.sqd";
    AreaEditorDialog second;
    second.EditedEcho = &other;
    second.show();
    Click(&second, "jamBaseRadio");
    // A JAM path without an extension is kept as typed; no .jhr is added.
    Find<QLineEdit>(&second, "pathEdit")->setText(QStringLiteral("/fido/area"));
    second.done(QDialog::Accepted);
    EXPECT_EQ(other.BaseType, kBaseJam);
    EXPECT_NE(dynamic_cast<JamBase*>(other.Base.get()), nullptr);
    EXPECT_EQ(other.Path, "/fido/area");
}

TEST_F(AreaEditorTest, EchoMailChecksOriginAndLocalAndOriginGatesRandom) {
    Area echo; // a fresh area: local, no flags, no address
    AreaEditorDialog dialog;
    dialog.EditedEcho = &echo;
    dialog.show();
    auto* addOrigin = Find<QCheckBox>(&dialog, "addOriginCheck");
    auto* random = Find<QCheckBox>(&dialog, "randomOriginCheck");
    auto* local = Find<QCheckBox>(&dialog, "localAttrCheck");
    EXPECT_FALSE(random->isEnabled());
    // With no addresses configured there is nothing to select, and the index of -1 comes back as a
    // null Aka after OK.
    EXPECT_EQ(Find<QComboBox>(&dialog, "akaCombo")->currentIndex(), -1);
    // One click on echomail ticks both add origin and local, and the ticked origin in turn enables
    // the random origin box.
    Click(&dialog, "echomailTypeRadio");
    EXPECT_TRUE(addOrigin->isChecked());
    EXPECT_TRUE(local->isChecked());
    EXPECT_TRUE(random->isEnabled());
    // The user may take them back.
    addOrigin->setChecked(false);
    local->setChecked(false);
    EXPECT_FALSE(random->isEnabled());
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(echo.AreaType, kAreaEchomail);
    // Both boxes ticked by the type click were cleared again, so nothing of that default may reach
    // the stored flags or attributes.
    EXPECT_EQ(echo.AreaFlags, 0);
    EXPECT_EQ(echo.DefaultAttr, 0);
    EXPECT_EQ(echo.Aka, nullptr);
}

TEST_F(AreaEditorTest, EveryShowingReloadsTheArea) {
    Area echo;
    echo.Name = "First";
    AreaEditorDialog dialog;
    dialog.EditedEcho = &echo;
    dialog.show();
    Find<QLineEdit>(&dialog, "nameEdit")->setText(QStringLiteral("Typed"));
    dialog.done(QDialog::Rejected);
    // The area changes behind the hidden dialog. The second showing must read it again, giving
    // neither the rejected "Typed" nor the earlier "First".
    echo.Name = "Second";
    dialog.show();
    EXPECT_EQ(Find<QLineEdit>(&dialog, "nameEdit")->text(), QStringLiteral("Second"));
    dialog.done(QDialog::Rejected);
}

class AddressDialogTest : public ::testing::Test {
protected:
    // The domain history is static and shared by all address dialogs, so entries from one test
    // would otherwise turn up in the next.
    void SetUp() override { AddressDialog::DomainHistory().clear(); }
    void TearDown() override { AddressDialog::DomainHistory().clear(); }
};

TEST_F(AddressDialogTest, ShowsTheFieldsAndOkStoresThem) {
    FtnAddr addr = MakeAddr(2, 5020, 100, 0, "fidonet");
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Address"));
        EXPECT_EQ(Find<QLineEdit>(w, "zoneEdit")->text(), QStringLiteral("2"));
        EXPECT_EQ(Find<QLineEdit>(w, "netEdit")->text(), QStringLiteral("5020"));
        EXPECT_EQ(Find<QLineEdit>(w, "nodeEdit")->text(), QStringLiteral("100"));
        EXPECT_EQ(Find<QLineEdit>(w, "pointEdit")->text(), QStringLiteral("0"));
        EXPECT_EQ(Find<QComboBox>(w, "domainCombo")->currentText(), QStringLiteral("fidonet"));
        // Sent as key events instead of setText, into a field that already shows 0; the stored
        // point must be 7.
        QTest::keyClicks(Find<QLineEdit>(w, "pointEdit"), QStringLiteral("7"));
        // The spaces around the number must not count as a failed conversion, and those around the
        // domain below must be cut off before it is stored.
        Find<QLineEdit>(w, "nodeEdit")->setText(QStringLiteral(" 200 "));
        Find<QComboBox>(w, "domainCombo")->setEditText(QStringLiteral("  testnet "));
        QTest::mouseClick(Find<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    ASSERT_TRUE(EditAddress(addr, QStringLiteral("Edit Address")));
    EXPECT_EQ(addr, MakeAddr(2, 5020, 200, 7, "testnet"));
    // Only the accepted domain enters the history; fidonet, which was merely shown, does not.
    EXPECT_EQ(AddressDialog::DomainHistory(), QStringList{QStringLiteral("testnet")});
}

// A field that does not convert says "Error" and keeps the form open; the fields before it
// are stored already, the ones after it are not.
TEST_F(AddressDialogTest, AFieldThatDoesNotConvertSaysErrorAndStaysOpen) {
    FtnAddr addr = MakeAddr(2, 5020, 100, 0);
    ModalAnswerer answers;
    // Two fields are bad at once. The node 70000 is above 65535 and fails first, so the empty
    // point is not reached until the next OK.
    answers.Then([](QWidget* w) {
        Find<QLineEdit>(w, "zoneEdit")->setText(QStringLiteral("3"));
        Find<QLineEdit>(w, "pointEdit")->clear();
        Find<QLineEdit>(w, "nodeEdit")->setText(QStringLiteral("70000"));
        QTest::mouseClick(Find<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    answers.Then([](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QStringLiteral("Error"));
        EXPECT_EQ(message->icon(), QMessageBox::Critical);
        message->accept();
    });
    // The same form is back after the message. With the node now 9 the conversion gets one field
    // further and stops at the empty point, which brings the second message.
    answers.Then([](QWidget* w) {
        EXPECT_TRUE(qobject_cast<AddressDialog*>(w) != nullptr);
        Find<QLineEdit>(w, "nodeEdit")->setText(QStringLiteral("9"));
        QTest::mouseClick(Find<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    answers.Then([](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(), QStringLiteral("Error"));
        // This time the message is closed by its window and not accepted; the form must stay open
        // just the same.
        box->close();
    });
    answers.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add New Address"));
        QTest::mouseClick(Find<QPushButton>(w, "cancelButton"), Qt::LeftButton);
    });
    // Cancel returns false but does not undo what the failed attempts stored, so a caller cannot
    // take false to mean that the address is unchanged.
    EXPECT_FALSE(EditAddress(addr, QStringLiteral("Add New Address")));
    EXPECT_EQ(answers.Pending(), 0u);
    // Zone and net, then node went in before the point failed.
    EXPECT_EQ(addr, MakeAddr(3, 5020, 9, 0));
}

TEST_F(AddressDialogTest, TheDomainListKeepsEachTypedDomainOnce) {
    FtnAddr addr = MakeAddr(2, 5020, 100, 0);
    AddressDialog dialog;
    dialog.EditedAddr = &addr;
    // The same dialog is accepted five times. Empty domains are stored in the address but stay out
    // of the history, and the second fidonet adds nothing, which leaves fidonet and amiganet in
    // the order first typed.
    for (const char* domain : {"", "fidonet", "", "fidonet", "amiganet"}) {
        dialog.show();
        Find<QComboBox>(&dialog, "domainCombo")->setEditText(QString::fromLatin1(domain));
        dialog.done(QDialog::Accepted);
        EXPECT_EQ(addr.domain, domain);
    }
    EXPECT_EQ(AddressDialog::DomainHistory(),
              (QStringList{QStringLiteral("fidonet"), QStringLiteral("amiganet")}));
    // The combo is checked on a fresh showing, where its list must match the two entries of the
    // history.
    dialog.show();
    EXPECT_EQ(Find<QComboBox>(&dialog, "domainCombo")->count(), 2);
    dialog.done(QDialog::Rejected);
}

TEST_F(AddressDialogTest, TheUnknownZoneShowsWholeAndIsKept) {
    FtnAddr addr; // zone 65535
    AddressDialog dialog;
    dialog.EditedAddr = &addr;
    dialog.show();
    // The default zone is the largest 16-bit value. All five digits must fit in the field, or
    // accepting the form unchanged would store a different zone.
    EXPECT_EQ(Find<QLineEdit>(&dialog, "zoneEdit")->text(), QStringLiteral("65535"));
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(addr.zone, UnknownZone);
    // A hidden form shows that the value converted; a failed field would have kept it open.
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

namespace {

TEST_F(AreaEditorTest, TheCharsetComboShowsAndStoresTheAreasWritingCharset) {
    // Options are global like the lists, but the fixture's own code does not clear them, so this
    // test does it at both ends.
    ClearOptions();
    Area echo;
    echo.Name = "World";
    echo.Tag = "WORLD";
    echo.Path = "/fido/world.sqd";
    echo.BaseType = kBaseSquish;
    echo.AreaType = kAreaEchomail;
    SetProgramCharset("KOI8-R");
    // The charset is kept as an option under the area's tag, so the tag has to be set before this
    // call.
    SetAreaCharset(echo, "LATIN-1");
    struct Case {
        const char* Choose;   ///< the item chosen; null: none, keep what is shown
        const char* Tag;      ///< the tag typed
        const char* Own;      ///< the area's own charset afterwards
    } const cases[] = {
        {nullptr, "WORLD", "LATIN-1"},
        {"UTF-8", "WORLD", "UTF-8"},
        {"UTF-8", "NEW.WORLD", "UTF-8"},          // the charset follows a new tag
        {"Default (KOI8-R)", "NEW.WORLD", ""},    // back to the program's
    };
    // The rows build on each other, since they edit one and the same area: LATIN-1 is kept, then
    // replaced by UTF-8, then carried over to the new tag, then dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tag);
        // Copied before the form opens, because OK overwrites the tag and the old one is needed to
        // look for leftovers.
        const std::string oldTag = echo.Tag;
        ModalAnswerer answers;
        answers.Then([&](QWidget* w) {
            auto* combo = Find<QComboBox>(w, "charsetCombo");
            EXPECT_EQ(combo->itemText(0), QStringLiteral("Default (KOI8-R)"));
            // The extra item is the default entry at index 0, which names the program's charset.
            EXPECT_EQ(combo->count(), static_cast<int>(KnownCharsets().size()) + 1);
            const QString own = Utf8ToQString(AreaOwnCharset(echo));
            // An area without its own charset has an empty one here, and the combo then shows the
            // default entry.
            EXPECT_EQ(combo->currentText(), own.isEmpty() ? combo->itemText(0) : own);
            if (c.Choose)
                combo->setCurrentIndex(combo->findText(QString::fromUtf8(c.Choose)));
            Find<QLineEdit>(w, "tagEdit")->setText(QString::fromUtf8(c.Tag));
            Click(w, "okButton");
        });
        ASSERT_TRUE(EditArea(echo));
        EXPECT_EQ(echo.Tag, c.Tag);
        EXPECT_EQ(AreaOwnCharset(echo), c.Own);
        // The charset in effect falls back to the program's KOI8-R when the area has none of its
        // own, as in the last row.
        EXPECT_EQ(AreaCharset(echo), *c.Own ? std::string(c.Own) : std::string("KOI8-R"));
        // True only for the third row, where WORLD becomes NEW.WORLD: the option must move to the
        // new tag, not be copied.
        if (oldTag != echo.Tag) {
            EXPECT_EQ(GetAreaOption(oldTag, "Charset"), "") << "the old tag keeps nothing";
        }
    }
    ClearOptions();
}

} // namespace
