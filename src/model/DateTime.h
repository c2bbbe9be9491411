// The date-time value of the core: days since 1899-12-30 as a double, the fraction being the
// time of day. Local time throughout, never corrected for the time zone; UtcOffsetMinutes
// only tells the zone's offset (for the TZUTC kludge).
#pragma once

#include <cstdint>
#include <string>

using DateTime = double;

struct DateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

/// True when the values form a valid Gregorian date (years 1 to 9999).
bool IsValidDate(int year, int month, int day);
/// True when 0 <= hour < 24, 0 <= minute < 60, 0 <= second < 60, 0 <= msec < 1000.
bool IsValidTime(int hour, int minute, int second, int msec = 0);

/// The date-time of the given values; raises EConvertError when they are not valid.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int msec = 0);
/// The parts of a date-time, rounded to the millisecond. A value outside years 1 to 9999
/// (or not a number) gives the parts of the zero day, 1899-12-30 00:00.
DateParts DecodeDateTime(DateTime value);
/// The current local date and time.
DateTime Now();
/// The local date-time of a POSIX time stamp.
DateTime UnixToDateTime(int64_t seconds);
/// The machine's offset from UTC, in minutes east of it (Moscow 180, New York -300 or -240),
/// in effect at the local date-time `value`; daylight saving time counts. 0 when the C
/// library cannot place the value.
int UtcOffsetMinutes(DateTime value);

/// Formats dates and times for texts the core produces (templates, the Write command).
/// The UI installs one that follows the desktop's locale; the default uses the C library's
/// "%x" and "%X".
class DateFormatter {
public:
    virtual ~DateFormatter() = default;
    /// The short date form of the date part.
    virtual std::string ShortDate(DateTime value) const;
    /// The long time form of the time part.
    virtual std::string LongTime(DateTime value) const;
};

/// The formatter in use; never null.
const DateFormatter& CurrentDateFormatter();
/// Installs a formatter (not owned; must outlive its use); null restores the default.
void SetDateFormatter(const DateFormatter* formatter);
