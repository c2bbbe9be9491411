/*
 * Checks the conversions between DateTime and the other forms of a date: packed DOS stamps,
 * 20-byte FTS text, Julian day numbers and Unix seconds. A DateTime counts days from 1899-12-30
 * with the time of day as a fraction, and expected values are mostly built with At and compared
 * exactly. Bad input has different outcomes depending on the function: an EConvertError, a fixed
 * value such as 0 or the zero day, or the current time. The time zone and formatter tests change
 * state of the whole process and must put it back before the next test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/FtnDates.h"

namespace {

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return EncodeDateTime(y, mo, d, h, mi, s);
}

// Pads the text with NULs to the fixed 20 bytes, or cuts it. "05 Mar 99  07:04:09xyz" has 22
// characters and keeps one x in the last byte, so that case reaches the parser without a NUL.
std::string Fts(const char* text) {
    std::string s(text);
    s.resize(20, '\0');
    return s;
}

TEST(DateTime, SerialZeroIs18991230) {
    EXPECT_EQ(At(1899, 12, 30), 0.0);
    EXPECT_EQ(At(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(At(1900, 1, 1, 12), 2.5);
    // Before day zero the fraction still counts away from zero: day -1 at 06:00 is -1.25, not
    // -0.75.
    EXPECT_DOUBLE_EQ(At(1899, 12, 29, 6), -1.25);
}

TEST(DateTime, DecodeInvertsEncode) {
    for (DateTime v : {At(1999, 3, 5, 7, 4, 9), At(2000, 2, 29, 23, 59, 59),
                       At(1899, 12, 29, 6, 0, 0), At(2099, 12, 31, 0, 0, 1)}) {
        const DateParts p = DecodeDateTime(v);
        // The comparison is exact, so decoding must not lose or gain a second through rounding,
        // even for the negative value from 1899.
        EXPECT_EQ(EncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MSec), v);
    }
    // 999 ms is the value most easily rounded up into the next second.
    const DateParts p = DecodeDateTime(EncodeDateTime(2024, 7, 8, 9, 10, 11, 999));
    EXPECT_EQ(p.Year, 2024);
    EXPECT_EQ(p.Month, 7);
    EXPECT_EQ(p.Day, 8);
    EXPECT_EQ(p.Hour, 9);
    EXPECT_EQ(p.Minute, 10);
    EXPECT_EQ(p.Second, 11);
    EXPECT_EQ(p.MSec, 999);
}

TEST(DateTime, EncodeRejectsImpossibleValues) {
    EXPECT_THROW(At(2001, 2, 29), EConvertError);
    EXPECT_THROW(At(2000, 13, 1), EConvertError);
    EXPECT_THROW(At(2000, 4, 31), EConvertError);
    EXPECT_THROW(At(2000, 1, 1, 24), EConvertError);
    EXPECT_THROW(At(2000, 1, 1, 0, 60), EConvertError);
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has one.
    EXPECT_NO_THROW(At(1900, 2, 28));
    EXPECT_THROW(At(1900, 2, 29), EConvertError);
}

TEST(DateTime, DecodeOfValueOutsideYearsOneTo9999GivesZeroDay) {
    // The last two values lie one day outside the range: 2958466 is the day after 9999-12-31 and
    // -693594 the day before 0001-01-01.
    for (DateTime v : {1e300, -1e300, std::nan(""), 2958466.0, -693594.0}) {
        const DateParts p = DecodeDateTime(v);
        EXPECT_EQ(p.Year, 1899);
        EXPECT_EQ(p.Month, 12);
        EXPECT_EQ(p.Day, 30);
    }
    EXPECT_EQ(DecodeDateTime(At(9999, 12, 31, 23, 59, 59)).Year, 9999);
    EXPECT_EQ(DecodeDateTime(At(1, 1, 1)).Year, 1);
    // The explicit length keeps the closing NUL in the expected string. Year 1899 is written as
    // its last two digits, 99.
    EXPECT_EQ(DateTimeToFtsDate(1e300), std::string("30 Dec 99  00:00:00\0", 20));
}

TEST(DateTime, UnixToDateTimeIsLocalTime) {
    const time_t t = 1000000000;
    // The expected value comes from the C library in the machine's own zone, so the test holds
    // wherever it runs.
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(UnixToDateTime(t),
              At(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec));
}

/// Sets the TZ variable for the scope and restores the previous value.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* tz) {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // that getenv returned.
        const char* old = std::getenv("TZ");
        HadOld_ = old != nullptr;
        if (HadOld_)
            Old_ = old;
        setenv("TZ", tz, 1);
        // The C library has to reread TZ after each change, here and in the destructor, or later
        // conversions may use the old zone.
        tzset();
    }
    ~TimeZoneScope() {
        if (HadOld_)
            setenv("TZ", Old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Kept apart from Old_ because an unset TZ and an empty one are different settings; the
    // destructor has to restore the right one.
    bool HadOld_ = false;
    std::string Old_;
};

TEST(DateTime, UtcOffsetFollowsTheZoneAndItsSummerTime) {
    const DateTime winter = EncodeDateTime(2024, 1, 15, 12, 0, 0);
    const DateTime summer = EncodeDateTime(2024, 7, 15, 12, 0, 0);
    {
        TimeZoneScope tz("MSK-3"); // POSIX writes the offset west of UTC
        EXPECT_EQ(UtcOffsetMinutes(winter), 180);
    }
    {
        // A half-hour zone shows that the offset is not rounded to whole hours.
        TimeZoneScope tz("IST-5:30");
        EXPECT_EQ(UtcOffsetMinutes(winter), 330);
    }
    {
        // Summer time runs from the second Sunday of March to the first Sunday of November, so
        // July gets one hour more: -300 + 60 = -240.
        TimeZoneScope tz("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(UtcOffsetMinutes(winter), -300);
        EXPECT_EQ(UtcOffsetMinutes(summer), -240);
    }
    {
        TimeZoneScope tz("UTC0");
        EXPECT_EQ(UtcOffsetMinutes(summer), 0);
    }
}

TEST(DateTime, DefaultFormatterUsesCLocaleForms) {
    // Tests run in the C locale: %x is mm/dd/yy, %X is hh:mm:ss.
    const DateTime v = At(1999, 3, 5, 7, 4, 9);
    EXPECT_EQ(CurrentDateFormatter().ShortDate(v), "03/05/99");
    EXPECT_EQ(CurrentDateFormatter().LongTime(v), "07:04:09");
}

TEST(DateTime, InstalledFormatterIsUsedUntilReset) {
    struct Fixed : DateFormatter {
        std::string ShortDate(DateTime) const override { return "D"; }
    } fixed;
    // A plain pointer to a local object is installed, so the reset below must run before the test
    // ends. Passing nullptr brings the default formatter back.
    SetDateFormatter(&fixed);
    EXPECT_EQ(CurrentDateFormatter().ShortDate(0), "D");
    SetDateFormatter(nullptr);
    EXPECT_EQ(CurrentDateFormatter().ShortDate(At(1999, 3, 5)), "03/05/99");
}

TEST(DosDates, SwapWords) {
    EXPECT_EQ(SwapWords(0x12345678u), 0x56781234u);
    // Swapping twice gives the value back, so one function converts between the two word orders in
    // both directions.
    EXPECT_EQ(SwapWords(SwapWords(0xDEADBEEFu)), 0xDEADBEEFu);
}

TEST(DosDates, StampHasDateInLowWord) {
    // 1999-03-05: (19 << 9) | (3 << 5) | 5; 07:04:09 -> seconds 8: (7 << 11) | (4 << 5) | 4.
    const uint32_t date = (19u << 9) | (3u << 5) | 5u;
    const uint32_t time = (7u << 11) | (4u << 5) | 4u;
    const DateTime v = At(1999, 3, 5, 7, 4, 9);
    EXPECT_EQ(DateTimeToStamp(v), (time << 16) | date);
    EXPECT_EQ(DateTimeToFileDate(v), (date << 16) | time);
    // Seconds are stored in units of two: 9 becomes 4 and reads back as 8, so an odd second is
    // lost.
    EXPECT_EQ(StampToDateTime(DateTimeToStamp(v)), At(1999, 3, 5, 7, 4, 8));
    EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(v)), At(1999, 3, 5, 7, 4, 8));
}

TEST(DosDates, OutsideRangeGivesZero) {
    EXPECT_EQ(DateTimeToStamp(At(1979, 12, 31, 23, 59, 59)), 0u);
    EXPECT_EQ(DateTimeToStamp(At(2100, 1, 1)), 0u);
    // The first valid day packs to (0 << 9) | (1 << 5) | 1 = 33, so 0 cannot be mistaken for a
    // date in range.
    EXPECT_NE(DateTimeToStamp(At(1980, 1, 1)), 0u);
    EXPECT_NE(DateTimeToStamp(At(2099, 12, 31, 23, 59, 58)), 0u);
    EXPECT_EQ(StampToDateTime(DateTimeToStamp(At(2099, 12, 31, 23, 59, 59))),
              At(2099, 12, 31, 23, 59, 58));
}

TEST(DosDates, ImpossibleStampRaises) {
    // Zero means month 0 and day 0, so the result for an out-of-range date cannot be converted
    // back.
    EXPECT_THROW(StampToDateTime(0), EConvertError);
    const uint32_t date = (19u << 9) | (2u << 5) | 30u; // 30 February
    EXPECT_THROW(StampToDateTime(date), EConvertError);
    const uint32_t goodDate = (19u << 9) | (2u << 5) | 3u;
    // The time sits in the high word with the seconds in its lowest five bits; 30 units of two
    // seconds make 60.
    EXPECT_THROW(StampToDateTime(goodDate | (30u << 16)), EConvertError); // 60 seconds
    // The hour starts at bit 11 of the high word, hence the shift by 16 + 11 = 27.
    EXPECT_THROW(StampToDateTime(goodDate | (24u << 27)), EConvertError); // hour 24
    EXPECT_NO_THROW(StampToDateTime(goodDate));
}

TEST(FtsDate, FormatIs20BytesWithNul) {
    const std::string s = DateTimeToFtsDate(At(1999, 3, 5, 7, 4, 9));
    ASSERT_EQ(s.size(), 20u);
    EXPECT_EQ(s, std::string("05 Mar 99  07:04:09\0", 20));
    EXPECT_EQ(DateTimeToFtsDate(At(2005, 12, 31, 23, 59, 59)),
              std::string("31 Dec 05  23:59:59\0", 20));
}

struct FtsCase {
    const char* text;
    int y, mo, d, h, mi, s;
};

// Two-digit years from 80 to 99 belong to the 1900s and 00 to 79 to the 2000s. The form that
// starts with a weekday has no seconds and gets 0, and month names match in any case.
const FtsCase kFtsCases[] = {
    {"05 Mar 99  07:04:09", 1999, 3, 5, 7, 4, 9},
    {"05 Mar 05  07:04:09", 2005, 3, 5, 7, 4, 9},
    {"01 Jan 80  00:00:00", 1980, 1, 1, 0, 0, 0},
    {"31 Dec 79  23:59:59", 2079, 12, 31, 23, 59, 59},
    {"01 jAN 86  02:34:56", 1986, 1, 1, 2, 34, 56},
    {"Mon  1 Jan 86 02:34", 1986, 1, 1, 2, 34, 0},
    {"Sun 14 Dec 25 21:07", 2025, 12, 14, 21, 7, 0},
    {"thu 10 Oct 02 09:00", 2002, 10, 10, 9, 0, 0},
    {"05 Mar 99  07:04:09xyz", 1999, 3, 5, 7, 4, 9},
};

TEST(FtsDate, ReadsBothTextForms) {
    for (const auto& c : kFtsCases)
        EXPECT_EQ(FtsDateToDateTime(Fts(c.text)), At(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.text;
}

TEST(FtsDate, RoundTrip) {
    // The odd second survives here, unlike in a DOS stamp.
    const DateTime v = At(2024, 2, 29, 13, 14, 15);
    EXPECT_EQ(FtsDateToDateTime(DateTimeToFtsDate(v)), v);
}

// Text where digits belong raises, and so does a field that is cut short: "05 Mar 99  07:04" has
// only NULs where the seconds should be.
TEST(FtsDate, NonNumericFieldRaises) {
    for (const char* text : {"xx Mar 99  07:04:09", "05 Mar 9x  07:04:09", "05 Mar 99  07:04", "",
                             "Mon  1 Jan 86 02:3x", "Mon  1 Jan 86", "05 Mar 99  07:04:x9"})
        EXPECT_THROW(FtsDateToDateTime(Fts(text)), EConvertError) << text;
}

// Here the numeric fields can be read but make no date, as with an unknown month, day 0 or hour
// 24. The result is then the current time and not an exception.
TEST(FtsDate, ImpossibleValuesGiveNow) {
    for (const char* text : {"05 Xyz 99  07:04:09", "31 Apr 99  07:04:09", "05 Mar 99  24:00:00",
                             "00 Mar 99  07:04:09", "Mon 31 Feb 86 02:34", "Mon  1 Jan 86 02:60"}) {
        // The clock moves on during the call, so the result is held between two readings instead
        // of compared with one.
        const DateTime before = Now();
        const DateTime got = FtsDateToDateTime(Fts(text));
        const DateTime after = Now();
        EXPECT_GE(got, before) << text;
        EXPECT_LE(got, after) << text;
    }
}

TEST(JulianDay, KnownDays) {
    EXPECT_EQ(JulianDay(At(1970, 1, 1)), 2440588);
    // The time of day does not count: 23:59 still belongs to the same day number.
    EXPECT_EQ(JulianDay(At(2000, 1, 1, 23, 59)), 2451545);
    EXPECT_EQ(JulianDay(At(1999, 2, 28)) + 1, JulianDay(At(1999, 3, 1)));
    EXPECT_EQ(JulianDay(At(2000, 2, 28)) + 2, JulianDay(At(2000, 3, 1)));
}

// No zone shift is applied, whereas UnixToDateTime gives local time, so the two are inverses only
// where local time is UTC.
TEST(DateTimeToUnix, SecondsSince1970WithoutZone) {
    EXPECT_EQ(DateTimeToUnix(At(1970, 1, 1)), 0u);
    EXPECT_EQ(DateTimeToUnix(At(1970, 1, 2)), 86400u);
    EXPECT_EQ(DateTimeToUnix(At(2001, 9, 9, 1, 46, 40)), 1000000000u);
    // The result is unsigned, so it goes on past the signed 32-bit limit; one second before 1970
    // wraps to 0xFFFFFFFF.
    EXPECT_EQ(DateTimeToUnix(At(2038, 1, 19, 3, 14, 8)), 0x80000000u);
    EXPECT_EQ(DateTimeToUnix(At(1969, 12, 31, 23, 59, 59)), 0xFFFFFFFFu);
}

} // namespace
