// The edge between the core's UTF-8 text and Qt's Unicode text, and the core's colour
// values as Qt colours. Every text the UI takes from or gives to the core passes here.
#pragma once

#include <string>

#include <QColor>
#include <QLocale>
#include <QString>

#include "config/Config.h"
#include "model/DateTime.h"
#include "model/TextUtils.h"

/// A UTF-8 text of the core as a QString (a malformed sequence shows as U+FFFD).
QString Utf8ToQString(const std::string& utf8);
/// A QString as the core's UTF-8; every character is kept.
std::string QStringToUtf8(const QString& text);

/// The lines of a text file of the user's own (an origin list, an exported template) as
/// UTF-8: the file is read as UTF-8 when all of it is valid UTF-8, else in the program's
/// charset.
StringList DecodeUserFileLines(const StringList& stored);
/// UTF-8 lines as such a file stores them: in the program's charset when it holds every
/// character, else in UTF-8, so that nothing typed is lost.
StringList EncodeUserFileLines(const StringList& lines);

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
