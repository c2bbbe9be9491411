// Small stand-ins for the compose tests: a message and a base that store nothing, a date
// formatter with fixed forms ("05.03.24", "07:04:09") independent of the machine's locale,
// and a scope that sets the time zone.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "config/Config.h"
#include "model/DateTime.h"
#include "model/MessageBase.h"
#include "model/Message.h"

class TestMessage : public Message {
public:
    explicit TestMessage(MessageBase* base = nullptr) : Message(base) {}
    void Load(int) override {}
    void ReadHeader(Stream&) override {}
    void ReadText(Stream&) override {}
    void WriteTo(Stream&) override {}
};

/// A base that only hands out new messages, dated NewDate, and stores nothing.
class TestBase : public MessageBase {
public:
    explicit TestBase(Area* echo) : MessageBase(echo) {}
    DateTime NewDate = 0;

    Message* GetMessage(int) override { return nullptr; }
    void SetLastRead(Message*) override {}
    Message* GetLastRead() override { return nullptr; }
    void AddMessage(Message*) override {}
    void Rescan() override {}
    std::unique_ptr<Message> NewMessage() override {
        auto msg = std::make_unique<TestMessage>(this);
        msg->DateWritten = NewDate;
        msg->DateArrived = NewDate;
        return msg;
    }
    Stream* OpenMessageStream(Message*) override { return nullptr; }
    void CloseMessageStream(Stream*) override {}
    int Count() override { return 0; }
    void ReadLastRead() override {}
    void WriteLastRead() override {}
    void DeleteMessage(Message*) override {}
};

/// "dd.mm.yy" and "hh:mm:ss".
class FixedDateFormatter : public DateFormatter {
public:
    std::string ShortDate(DateTime value) const override {
        const DateParts p = DecodeDateTime(value);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", p.Day, p.Month, p.Year % 100);
        return buf;
    }
    std::string LongTime(DateTime value) const override {
        const DateParts p = DecodeDateTime(value);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
        return buf;
    }
};

/// Installs the fixed formatter for the lifetime of the object.
class FixedDatesScope {
public:
    FixedDatesScope() { SetDateFormatter(&Formatter_); }
    ~FixedDatesScope() { SetDateFormatter(nullptr); }

private:
    FixedDateFormatter Formatter_;
};

/// Sets the TZ variable (POSIX form, "MSK-3") for the scope and restores the previous value.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* tz) {
        const char* old = std::getenv("TZ");
        HadOld_ = old != nullptr;
        if (HadOld_)
            Old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (HadOld_)
            setenv("TZ", Old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool HadOld_ = false;
    std::string Old_;
};
