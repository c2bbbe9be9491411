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

QString DateTimeToQString(DateTime value) {
    const QDateTime dt = ToQDateTime(value);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0))
        text += u' ' + locale.toString(dt.time(), QLocale::LongFormat);
    return text;
}

std::string QtDateFormatter::ShortDate(DateTime value) const {
    return QStringToAnsi(
        QLocale::system().toString(ToQDateTime(value).date(), QLocale::ShortFormat));
}

std::string QtDateFormatter::LongTime(DateTime value) const {
    return QStringToAnsi(
        QLocale::system().toString(ToQDateTime(value).time(), QLocale::LongFormat));
}
