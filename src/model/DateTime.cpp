/*
 * Converts between calendar dates, the system clock and DateTime, a count of days whose fraction
 * is the time of day. EncodeDateTime checks its parts and throws on bad ones, DecodeDateTime takes
 * a value apart again, and both leave the calendar arithmetic to DaysFromCivil and CivilFromDays,
 * which count from 1970-01-01. Clock readings become local time through FromTm, and text is made
 * through ToTm and strftime. The formatter in use is shared state that SetDateFormatter replaces.
 */
#include "model/DateTime.h"

#include <cmath>
#include <ctime>

#include "model/Errors.h"

namespace {

constexpr int64_t kMSecPerDay = 86400000;
// Day number of 1899-12-30, the zero of DateTime, counted from 1970-01-01.
constexpr int64_t kSerialOfUnixEpoch = 25569;
// The serials of 0001-01-01 and of 10000-01-01.
constexpr double kMinSerial = -693593;
constexpr double kMaxSerial = 2958466;

// Days from 1970-01-01 of a proleptic Gregorian date (any year).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day comes last: January and February belong to
    // the year before. 1970-01-01 has y = 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388
    // + 135080 - 719468 gives 0.
    y -= m <= 2;
    // Rounds down for negative years too, which plain division would not.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. Day 0 gives doy 306 and mp 10, hence day 1 of month 1,
    // with the year raised from 1969 to 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

DateTime FromTm(const std::tm& tm, int msec) {
    // A leap second read as 60 becomes 59, since EncodeDateTime would throw on it.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, msec);
}

// The broken-down time of a date-time, for strftime.
std::tm ToTm(DateTime value) {
    const DateParts p = DecodeDateTime(value);
    std::tm tm{};
    tm.tm_year = p.Year - 1900;
    tm.tm_mon = p.Month - 1;
    tm.tm_mday = p.Day;
    tm.tm_hour = p.Hour;
    tm.tm_min = p.Minute;
    tm.tm_sec = p.Second;
    const int64_t days =
        DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
    tm.tm_wday = static_cast<int>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(p.Year, 1, 1));
    // Leaves it to mktime to find out whether summer time applies, which UtcOffsetMinutes needs.
    tm.tm_isdst = -1;
    return tm;
}

std::string Format(const char* pattern, DateTime value) {
    const std::tm tm = ToTm(value);
    char buf[128];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

const DateFormatter DefaultFormatter;
const DateFormatter* CurrentFormatter = nullptr;

} // namespace

bool IsValidDate(int year, int month, int day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

bool IsValidTime(int hour, int minute, int second, int msec) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           msec >= 0 && msec < 1000;
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    if (!IsValidDate(year, month, day))
        throw EConvertError("Invalid argument to date encode");
    if (!IsValidTime(hour, minute, second, msec))
        throw EConvertError("Invalid argument to time encode");
    const double date = static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kSerialOfUnixEpoch);
    // Noon is 43200000 / 86400000 = 0.5, so 1970-01-01 12:00 becomes 25569.5; 1899-12-29 06:00 is
    // day -1 and becomes -1.25.
    const double time =
        static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecPerDay;
    // Before the zero day the time of day still counts forward from midnight, so it is
    // subtracted from the (negative) day number.
    return date < 0 ? date - time : date + time;
}

DateParts DecodeDateTime(DateTime value) {
    // Values come from files too (stored birthdays): anything outside years 1 to 9999 would
    // overflow the arithmetic below.
    if (!std::isfinite(value) || value < kMinSerial || value >= kMaxSerial)
        return DateParts{};
    // Truncation towards zero and fabs mirror the encoding: -1.25 splits into day -1 and 0.25,
    // which is 06:00.
    double dayPart = std::trunc(value);
    // Rounded, not cut, because many fractions of a day are inexact in binary and a millisecond
    // could be lost.
    int64_t msOfDay = std::llround(std::fabs(value - dayPart) * kMSecPerDay);
    int64_t days = static_cast<int64_t>(dayPart);
    if (msOfDay >= kMSecPerDay) {
        msOfDay -= kMSecPerDay;
        days += value < 0 ? -1 : 1;
    }
    DateParts p;
    CivilFromDays(days - kSerialOfUnixEpoch, p.Year, p.Month, p.Day);
    p.MSec = static_cast<int>(msOfDay % 1000);
    const int64_t secs = msOfDay / 1000;
    p.Second = static_cast<int>(secs % 60);
    p.Minute = static_cast<int>(secs / 60 % 60);
    p.Hour = static_cast<int>(secs / 3600);
    return p;
}

DateTime Now() {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    const std::time_t t = ts.tv_sec;
    localtime_r(&t, &tm);
    return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

DateTime UnixToDateTime(int64_t seconds) {
    std::tm tm{};
    const std::time_t t = static_cast<std::time_t>(seconds);
    // localtime_r fails when the year does not fit its int; the serial is then computed without a
    // time zone. A year that fits but lies outside 1 to 9999 makes FromTm throw.
    if (localtime_r(&t, &tm) == nullptr)
        return static_cast<double>(kSerialOfUnixEpoch) + static_cast<double>(seconds) / 86400.0;
    return FromTm(tm, 0);
}

int UtcOffsetMinutes(DateTime value) {
    std::tm tm = ToTm(value);
    const std::time_t t = std::mktime(&tm);
    std::tm local{};
    // mktime gives -1 for a value it cannot represent (and for one second before 1970, which
    // still converts back correctly); localtime_r then tells the two apart.
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    // tm_gmtoff is in seconds east of UTC: 7200 gives 120, and zones to the west give negative
    // minutes.
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string DateFormatter::ShortDate(DateTime value) const {
    return Format("%x", value);
}

std::string DateFormatter::LongTime(DateTime value) const {
    return Format("%X", value);
}

const DateFormatter& CurrentDateFormatter() {
    return CurrentFormatter ? *CurrentFormatter : DefaultFormatter;
}

// Keeps the pointer only: the object must live as long as it is set here, and null brings back the
// default formatter.
void SetDateFormatter(const DateFormatter* formatter) {
    CurrentFormatter = formatter;
}
