// The edge between the core's CP1251 bytes and Qt's Unicode text, and the core's colour
// values as Qt colours. Every text the UI takes from or gives to the core passes here.
#pragma once

#include <string>

#include <QColor>
#include <QLocale>
#include <QString>

#include "config/Config.h"
#include "model/DateTime.h"

/// A CP1251 text of the core as Unicode.
QString AnsiToQString(const std::string& ansi);
/// Unicode text as the core's CP1251; a character CP1251 lacks becomes '?'.
std::string QStringToAnsi(const QString& text);
/// The CP1251 byte of a typed character, or -1 when CP1251 has none.
int CharToAnsiByte(QChar ch);

/// A colour stored as 0x00BBGGRR.
QColor BgrToQColor(BgrColor color);
/// The stored form 0x00BBGGRR of a colour (alpha dropped).
BgrColor QColorToBgr(const QColor& color);

/// A date-time of the core as the desktop shows it: the locale's short date and its long
/// time without a time zone (FTN dates carry none), the time left out when it is exactly
/// midnight. The one date format of the header, the lists and the quote attribution.
QString DateTimeToQString(DateTime value);
/// The locale's long time format with its time zone fields taken out.
QString LocaleTimeFormat(const QLocale& locale);
/// The value of a TZUTC kludge ("hhmm", "-hhmm", also "+hhmm") as "UTC+hh:mm"; empty when it
/// is no such offset.
QString UtcOffsetToQString(const std::string& tzutc);

/// The core's date formatter following the desktop's locale (short date, long time).
class QtDateFormatter : public DateFormatter {
public:
    std::string ShortDate(DateTime value) const override;
    std::string LongTime(DateTime value) const override;
};
