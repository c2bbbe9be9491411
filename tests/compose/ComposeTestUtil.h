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
#include "model/MsgBase.h"
#include "model/NetMsg.h"

class TTestMsg : public TNetMsg {
public:
    explicit TTestMsg(TNetMsgBase* base = nullptr) : TNetMsg(base) {}
    void Load(int) override {}
    void ReadHeader(TStream&) override {}
    void ReadText(TStream&) override {}
    void WriteTo(TStream&) override {}
};

/// A base that only hands out new messages, dated NewDate, and stores nothing.
class TTestBase : public TNetMsgBase {
public:
    explicit TTestBase(TEcho* echo) : TNetMsgBase(echo) {}
    TDateTime NewDate = 0;

    TNetMsg* GetMessage(int) override { return nullptr; }
    void SetLastRead(TNetMsg*) override {}
    TNetMsg* GetLastRead() override { return nullptr; }
    void AddMessage(TNetMsg*) override {}
    void Rescan() override {}
    std::unique_ptr<TNetMsg> NewMessage() override {
        auto msg = std::make_unique<TTestMsg>(this);
        msg->DateWritten = NewDate;
        msg->DateArrived = NewDate;
        return msg;
    }
    TStream* OpenMessageStream(TNetMsg*) override { return nullptr; }
    void CloseMessageStream(TStream*) override {}
    int Count() override { return 0; }
    void ReadLastRead() override {}
    void WriteLastRead() override {}
    void DeleteMessage(TNetMsg*) override {}
};

/// "dd.mm.yy" and "hh:mm:ss".
class TFixedDateFormatter : public TDateFormatter {
public:
    std::string ShortDate(TDateTime value) const override {
        const TDateParts p = DecodeDateTime(value);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", p.Day, p.Month, p.Year % 100);
        return buf;
    }
    std::string LongTime(TDateTime value) const override {
        const TDateParts p = DecodeDateTime(value);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
        return buf;
    }
};

/// Installs the fixed formatter for the lifetime of the object.
class TFixedDatesScope {
public:
    TFixedDatesScope() { SetDateFormatter(&Formatter_); }
    ~TFixedDatesScope() { SetDateFormatter(nullptr); }

private:
    TFixedDateFormatter Formatter_;
};

/// Sets the TZ variable (POSIX form, "MSK-3") for the scope and restores the previous value.
class TTimeZoneScope {
public:
    explicit TTimeZoneScope(const char* tz) {
        const char* old = std::getenv("TZ");
        HadOld_ = old != nullptr;
        if (HadOld_)
            Old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TTimeZoneScope() {
        if (HadOld_)
            setenv("TZ", Old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TTimeZoneScope(const TTimeZoneScope&) = delete;
    TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

private:
    bool HadOld_ = false;
    std::string Old_;
};
