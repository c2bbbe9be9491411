#include "ui/QtText.h"

#include <QDateTime>
#include <QLocale>

#include "model/TextUtils.h"

QString AnsiToQString(const std::string& ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string QStringToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

int CharToAnsiByte(QChar ch) {
    return UnicodeToAnsiByte(static_cast<char32_t>(ch.unicode()));
}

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
    return QStringToAnsi(QLocale().toString(ToQDateTime(value).date(), QLocale::ShortFormat));
}

std::string QtDateFormatter::LongTime(DateTime value) const {
    const QLocale locale;
    return QStringToAnsi(locale.toString(ToQDateTime(value).time(), LocaleTimeFormat(locale)));
}
