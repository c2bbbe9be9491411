/*
 * Converts DateTime values to and from the packed and textual dates of message bases. Each
 * conversion from a DateTime goes through DecodeDateTime and works on the calendar parts, and each
 * one back ends in EncodeDateTime, except that the text reader may return the current time
 * instead. The stamp functions are the file-date functions with the two 16-bit halves exchanged.
 * The Unix time is built on the Julian day number.
 */
#include "model/FtnDates.h"

#include <cstring>

#include "model/Errors.h"
#include "model/TextUtils.h"

const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

const char* const kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The field at 1-based position `pos` of `len` bytes, shorter when the text ends first.
std::string Field(const std::string& text, size_t pos, size_t len) {
    // The check keeps substr from throwing when the field starts beyond the end; the caller then
    // gets an empty field.
    return pos - 1 < text.size() ? text.substr(pos - 1, len) : std::string();
}

int MonthNumber(const std::string& name) {
    for (int m = 0; m < 12; ++m)
        if (EqualsNoCase(name, MonthNames[m]))
            return m + 1;
    // 13 is no month, so IsValidDate later rejects the date without a separate error path.
    return 13;
}

bool StartsWithWeekday(const std::string& text) {
    const std::string name = Field(text, 1, 3);
    for (const char* day : kWeekdayNames)
        if (EqualsNoCase(name, day))
            return true;
    return false;
}

} // namespace

uint32_t SwapWords(uint32_t value) {
    // Applying it twice restores the value, which is why one function serves both directions:
    // 0x12345678 becomes 0x56781234 and back.
    return (value << 16) | (value >> 16);
}

uint32_t DateTimeToFileDate(DateTime value) {
    const DateParts p = DecodeDateTime(value);
    // Also catches values DecodeDateTime cannot represent, since those come back as a day in 1899.
    if (p.Year < 1980 || p.Year > 2099)
        return 0;
    // For 1999-03-05 07:04:09 the date is 19 * 512 + 3 * 32 + 5 = 0x2665 and the time is 7 * 2048
    // + 4 * 32 + 4 = 0x3884, so the result is 0x26653884. Seconds are halved to fit five bits, and
    // 9 reads back as 8.
    const uint32_t date = (static_cast<uint32_t>(p.Year - 1980) << 9) |
                          (static_cast<uint32_t>(p.Month) << 5) | static_cast<uint32_t>(p.Day);
    const uint32_t time = (static_cast<uint32_t>(p.Hour) << 11) |
                          (static_cast<uint32_t>(p.Minute) << 5) |
                          static_cast<uint32_t>(p.Second / 2);
    return (date << 16) | time;
}

DateTime FileDateToDateTime(uint32_t fileDate) {
    const uint32_t date = fileDate >> 16;
    const uint32_t time = fileDate & 0xFFFF;
    const int year = static_cast<int>(date >> 9) + 1980;
    const int month = static_cast<int>((date >> 5) & 0x0F);
    const int day = static_cast<int>(date & 0x1F);
    const int hour = static_cast<int>(time >> 11);
    const int minute = static_cast<int>((time >> 5) & 0x3F);
    const int second = static_cast<int>(time & 0x1F) * 2;
    // The bit fields can hold values such as month 15, hour 31 or minute 63; they are passed on
    // unchecked, and EncodeDateTime raises for them.
    return EncodeDateTime(year, month, day, hour, minute, second);
}

uint32_t DateTimeToStamp(DateTime value) {
    return SwapWords(DateTimeToFileDate(value));
}

DateTime StampToDateTime(uint32_t stamp) {
    return FileDateToDateTime(SwapWords(stamp));
}

std::string DateTimeToFtsDate(DateTime value) {
    const DateParts p = DecodeDateTime(value);
    // The spacing, including the two blanks before the hour, fixes the columns that
    // FtsDateToDateTime reads: day at 1, month at 4, year at 8, hour at 12.
    std::string s = TwoDigits(p.Day) + " " + MonthNames[p.Month - 1] + " " +
                    TwoDigits(p.Year % 100) + "  " + TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute) +
                    ":" + TwoDigits(p.Second);
    // Appended as a character because an empty C string would add nothing; the NUL is part of the
    // string's size.
    s += '\0';
    return s;
}

DateTime FtsDateToDateTime(const std::string& raw) {
    // The stored field is a C string inside 20 bytes: nothing after its NUL counts.
    const std::string text = raw.substr(0, raw.find('\0'));
    int day, month, year, hour, minute, second;
    if (StartsWithWeekday(text)) {
        // "Mon  1 Jan 86 02:34": weekday, blank-padded day, no seconds.
        day = StrToInt(Field(text, 5, 2));
        month = MonthNumber(Field(text, 8, 3));
        year = StrToInt(Field(text, 12, 2));
        hour = StrToInt(Field(text, 15, 2));
        minute = StrToInt(Field(text, 18, 2));
        second = 0;
    } else {
        day = StrToInt(Field(text, 1, 2));
        month = MonthNumber(Field(text, 4, 3));
        year = StrToInt(Field(text, 8, 2));
        hour = StrToInt(Field(text, 12, 2));
        minute = StrToInt(Field(text, 15, 2));
        second = StrToInt(Field(text, 18, 2));
    }
    // Two digits cannot tell the century; mail from before 1980 does not exist in FTN.
    year += (year >= 0 && year < 80) ? 2000 : 1900;
    // Checked here so that EncodeDateTime does not raise: "31 Feb 99" yields the current time, and
    // reading it again later yields a different value.
    if (!IsValidDate(year, month, day) || !IsValidTime(hour, minute, second))
        return Now();
    return EncodeDateTime(year, month, day, hour, minute, second);
}

int64_t JulianDay(DateTime value) {
    const DateParts p = DecodeDateTime(value);
    int64_t y = p.Year, m = p.Month;
    const int64_t n = p.Day;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    // The integer divisions must round down term by term. For 1970-01-01, counted as month 13 of
    // 1969, the terms are 306 + 1 + 25202 + 693960 + 1721119 = 2440588.
    return (153 * m - 457) / 5 + n + (1461 * (y % 100)) / 4 + (146097 * (y / 100)) / 4 + 1721119;
}

// All arithmetic is unsigned, so the overflow in the product cancels in the subtraction:
// 1970-01-02 00:00:01 gives 86401, and the last second of 1969 gives 4294967295.
uint32_t DateTimeToUnix(DateTime value) {
    const DateParts p = DecodeDateTime(value);
    // 413405696 is 2440588 * 86400 (the Julian day of 1970-01-01 in seconds) modulo 2^32.
    return static_cast<uint32_t>(JulianDay(value)) * 86400u +
           static_cast<uint32_t>(p.Hour * 3600 + p.Minute * 60 + p.Second) - 413405696u;
}
