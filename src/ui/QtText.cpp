#include "ui/QtText.h"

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

QColor TColorToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor QColorToTColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}
