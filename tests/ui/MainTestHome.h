// Test homes for the main-window tests: a fresh Runel home with a *.MSG area and a Squish
// area written through the core, a profile tree over them, and the configuration on disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "config/AreaBase.h"
#include "bases/SquishCreate.h"
#include "config/Config.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "ui/MainWindow.h"

/// One message to write into a test area (UTF-8 texts).
struct AreaTestMessage {
    AreaTestMessage(std::string subject = std::string(), std::string from = "Ann Sender",
                    std::string to = "All", StringList body = {"Hello."}, StringList kludges = {})
        : Subject(std::move(subject)), From(std::move(from)), To(std::move(to)),
          Body(std::move(body)), Kludges(std::move(kludges)) {}
    std::string Subject;
    std::string From;
    std::string To;
    StringList Body;
    StringList Kludges;
    StringList Tail;
    uint16_t Attr = 0;
    /// The charset it is stored in (empty: the area's); give the CHRS kludge in Kludges.
    std::string Charset;
};

/// A temporary Runel home, removed at the end. The configuration lists are empty at the
/// start and released at the end.
class TestHome {
public:
    TestHome() {
        std::random_device rd;
        Dir = (std::filesystem::temp_directory_path() /
               ("runel-main-test-" + std::to_string(rd()) + std::to_string(rd())))
                  .string();
        std::filesystem::create_directories(Dir);
        SetRunelHome(Dir);
        FreeConfig();
        CurrentUser = nullptr;
    }
    ~TestHome() {
        FreeConfig();
        CurrentUser = nullptr;
        SetRunelHome(std::string());
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    std::string Dir;

    std::string PathOf(const std::string& name) const { return Dir + "/" + name; }

    Profile* AddUser(const std::string& name, int32_t id) {
        auto u = std::make_unique<Profile>();
        u->UserName = name;
        u->UserId = id;
        Users.push_back(std::move(u));
        return Users.back().get();
    }

    /// A new area of `baseType` (kBaseFido or kBaseSquish) holding `msgs`, in Areas.
    Area* AddArea(uint8_t baseType, const std::string& name, const std::string& tag,
                  const std::vector<AreaTestMessage>& msgs) {
        auto echo = std::make_unique<Area>();
        echo->Name = name;
        echo->Tag = tag;
        echo->BaseType = baseType;
        echo->AreaType = kAreaEchomail;
        if (baseType == kBaseFido) {
            echo->Path = PathOf(tag) + "/";
            std::filesystem::create_directories(echo->Path);
        } else {
            echo->Path = PathOf(tag) + ".sqd";
            CreateSquishBase(echo->Path);
        }
        for (const AreaTestMessage& m : msgs)
            WriteMessage(*echo, m);
        Areas.push_back(std::move(echo));
        return Areas.back().get();
    }

    static void WriteMessage(Area& echo, const AreaTestMessage& m) {
        MessageBase* base = GetBase(echo);
        if (!base->Scanned)
            base->Rescan();
        std::unique_ptr<Message> msg = base->NewMessage();
        msg->SetSubject(m.Subject);
        msg->SetFromName(m.From);
        msg->SetToName(m.To);
        msg->FromAddr = MakeAddr(2, 5020, 1, 0);
        msg->ToAddr = MakeAddr(2, 5020, 2, 0);
        msg->Attr = m.Attr;
        msg->Body = m.Body;
        msg->Kludges = m.Kludges;
        msg->Tail = m.Tail;
        msg->Charset = m.Charset;
        SaveNewMessage(std::move(msg));
    }

    /// Stores the last-read mark of `user` in `echo` at message `index` (0-based).
    static void SetLastRead(Profile* user, Area& echo, int index) {
        Profile* was = CurrentUser;
        CurrentUser = user;
        MessageBase* base = GetBase(echo);
        base->Rescan();
        base->SetLastRead(base->GetMessage(index));
        base->WriteLastRead();
        CurrentUser = was;
    }

    /// Writes the configuration in memory to the home and releases it, as a program end does.
    static void Save() {
        SaveConfig();
        FreeConfig();
        CurrentUser = nullptr;
    }
};

inline std::unique_ptr<AreaNode> FolderNode(const std::string& name) {
    auto n = std::make_unique<AreaNode>();
    n->IsFolder = true;
    n->FolderName = name;
    return n;
}

inline std::unique_ptr<AreaNode> AreaEntry(Area* echo) {
    auto n = std::make_unique<AreaNode>();
    n->Echo = echo;
    return n;
}

inline QStringList Args(std::initializer_list<const char*> args) {
    QStringList list{QStringLiteral("runel")};
    for (const char* a : args)
        list << QString::fromLatin1(a);
    return list;
}

/// Fails the test, instead of hanging it, when a modal window comes up that nobody answers:
/// every few hundred milliseconds an unanswered modal window is noted and closed.
class ModalWatchdog : public QObject {
public:
    ModalWatchdog() {
        Timer_.setInterval(300);
        QObject::connect(&Timer_, &QTimer::timeout, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                Closed.push_back(w->windowTitle());
                w->close();
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            }
        });
        Timer_.start();
    }
    QStringList Closed;

private:
    QTimer Timer_;
};

/// The text of a message box and a click on one of its buttons.
inline QString AnswerBox(QWidget* modal, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
        ADD_FAILURE() << "not a message box: " << modal->metaObject()->className();
        modal->close();
        return {};
    }
    const QString text = box->text();
    // The composer's close question: Yes closes without sending (Discard), No goes on editing.
    if (box->objectName() == QStringLiteral("closeQuestion")) {
        const char* name = button == QMessageBox::Yes ? "discardButton" : "goOnEditingButton";
        box->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
        return text;
    }
    if (QAbstractButton* b = box->button(button))
        b->click();
    else {
        ADD_FAILURE() << "no such button on " << text.toStdString();
        box->close();
    }
    return text;
}
