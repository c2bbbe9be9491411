/*
 * Converts the program's UTF-8 strings, BGR colours and DateTime values to their Qt counterparts
 * and formats dates, times and zone offsets for display. Lines of user files are decoded and
 * encoded with one charset for the whole list. The date functions all go through ToQDateTime, and
 * those that show a time share LocaleTimeFormat.
 */
#include "ui/QtText.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

#include "config/Charsets.h"
#include "model/Charset.h"
#include "model/Utf8.h"


QString Utf8ToQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToUtf8(const QString& text) {
    return text.toStdString();
}

// A single line that is not valid UTF-8 makes every line be read in the program charset. An empty
// list counts as UTF-8 and is returned as it is.
StringList DecodeUserFileLines(const StringList& stored) {
    const bool utf8 = std::all_of(stored.begin(), stored.end(),
                                  [](const std::string& l) { return IsValidUtf8(l); });
    if (utf8)
        return stored;
    const std::string charset = ProgramCharset();
    StringList lines;
    lines.reserve(stored.size());
    for (const std::string& l : stored)
        lines.push_back(DecodeText(l, charset));
    return lines;
}

StringList EncodeUserFileLines(const StringList& lines) {
    std::string charset = ProgramCharset();
    // One line that the charset cannot hold switches the whole list to UTF-8, because decoding
    // picks one charset for all lines.
    for (const std::string& l : lines)
        if (!CanEncode(l, charset)) {
            charset = "UTF-8";
            break;
        }
    if (charset == "UTF-8")
        return lines;
    StringList stored;
    stored.reserve(lines.size());
    for (const std::string& l : lines)
        stored.push_back(EncodeText(l, charset));
    return stored;
}

// Red sits in the lowest byte: 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF. Bits above the
// 24th are ignored.
QColor BgrToQColor(BgrColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

BgrColor QColorToBgr(const QColor& color) {
    return static_cast<BgrColor>(color.red()) | (static_cast<BgrColor>(color.green()) << 8) |
           (static_cast<BgrColor>(color.blue()) << 16);
}

namespace {

QDateTime ToQDateTime(DateTime value) {
    const DateParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.MSec));
}

} // namespace

QString LocaleTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Every run of 't' outside quotes is a zone field: the long format is the one with the
    // seconds, and the only one that names the zone.
    QString result;
    // Tracks quoted literals, whose letters must survive. "HH:mm:ss t" loses its t, and
    // simplified() then removes the blank left at the end.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.simplified();
}

QString DateTimeToQString(DateTime value) {
    const QDateTime dt = ToQDateTime(value);
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    // A time of exactly midnight is left out, so such a value shows as a date alone.
    if (dt.time() != QTime(0, 0))
        text += u' ' + locale.toString(dt.time(), LocaleTimeFormat(locale));
    return text;
}

QString UtcOffsetToQString(const std::string& tzutc) {
    std::string digits = tzutc;
    char sign = '+';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        sign = digits[0];
        digits.erase(0, 1);
    }
    // With exactly four digits assured, std::stoi below cannot throw. "-0330" gives "UTC-03:30",
    // and "0530" without a sign gives "UTC+05:30"; other shapes give an empty string.
    if (digits.size() != 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return QString();
    const int hours = std::stoi(digits.substr(0, 2));
    const int minutes = std::stoi(digits.substr(2));
    if (hours > 14 || minutes > 59)
        return QString();
    return QStringLiteral("UTC%1%2:%3")
        .arg(QChar::fromLatin1(sign))
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'));
}

std::string QtDateFormatter::ShortDate(DateTime value) const {
    return QStringToUtf8(QLocale().toString(ToQDateTime(value).date(), QLocale::ShortFormat));
}

std::string QtDateFormatter::LongTime(DateTime value) const {
    const QLocale locale;
    return QStringToUtf8(locale.toString(ToQDateTime(value).time(), LocaleTimeFormat(locale)));
}
