// The date formats of the message bases: DOS date stamps and the FTS date text.
#pragma once

#include <cstdint>
#include <string>

#include "model/DateTime.h"

extern const char* const MonthNames[12];

/// The 32-bit value with its two 16-bit halves exchanged.
uint32_t SwapWords(uint32_t value);

/// The DOS file-date value: DOS date in the high word, DOS time in the low word. 0 for years
/// before 1980 or after 2099; odd seconds are truncated.
uint32_t DateTimeToFileDate(DateTime value);
/// Inverse of DateTimeToFileDate; raises EConvertError for an impossible date or time.
DateTime FileDateToDateTime(uint32_t fileDate);
/// A date-time as the stored stamp of both bases: DOS date in the low word, time in the high.
uint32_t DateTimeToStamp(DateTime value);
/// Inverse of DateTimeToStamp; raises EConvertError for an impossible stamp (such as 0).
DateTime StampToDateTime(uint32_t stamp);

/// 20 bytes: "05 Mar 99  07:04:09" and a NUL.
std::string DateTimeToFtsDate(DateTime value);
/// Reads an FTS-0001 date text ("05 Mar 99  07:04:09") or a SEAdog one
/// ("Mon  5 Mar 99 07:04", told apart by the weekday name in its first three bytes; seconds
/// 0). The text ends at its first NUL. Two-digit years below 80 are 20xx, the others 19xx.
/// Raises EConvertError when a numeric field is not a number (or missing); numeric but
/// impossible values, and an unknown month name, give the current date and time.
DateTime FtsDateToDateTime(const std::string& text);

/// Julian day number of the date part.
int64_t JulianDay(DateTime value);
/// Seconds since 1970-01-01 00:00:00 of the local date-time, in 32-bit wrap-around.
uint32_t DateTimeToUnix(DateTime value);
