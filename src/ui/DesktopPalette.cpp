/*
 * Works out the contrast between two colours and uses it to keep coloured text readable. Luminance
 * turns a colour into one brightness figure, ContrastRatio divides two of these, and ReadableOn
 * steps the lightness until the ratio is met. IsDarkPalette and PaneBackground compare the same
 * luminance to tell light from dark.
 */
#include "ui/DesktopPalette.h"

#include <cmath>

namespace {

double Channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
           0.0722 * Channel(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkPalette(const QPalette& palette) {
    return Luminance(palette.color(QPalette::Window)) <
           Luminance(palette.color(QPalette::WindowText));
}

QColor ReadableOn(const QColor& color, const QColor& background, double ratio) {
    if (ContrastRatio(color, background) >= ratio)
        return color;
    // Black and white reach 4.5 against any background from one side or the other: the
    // background's luminance tells which.
    const bool darken =
        (Luminance(background) + 0.05) / 0.05 >= 1.05 / (Luminance(background) + 0.05);
    const QColor hsl = color.toHsl();
    const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    QColor result = color;
    // A step moves the lightness by 1/255, so 256 steps cover the whole range from any start. The
    // bound also ends the loop when `ratio` is out of reach, with the lightness then at its limit.
    for (int step = 0; step < 256 && ContrastRatio(result, background) < ratio; ++step) {
        lightness = darken ? std::max(0.0f, lightness - 1.0f / 255)
                           : std::min(1.0f, lightness + 1.0f / 255);
        result = QColor::fromHslF(hue, saturation, lightness).toRgb();
    }
    return result;
}

QColor PaneBackground(const QColor& own, const QPalette& desktop) {
    if (IsDarkPalette(desktop) && Luminance(own) > 0.5)
        return desktop.color(QPalette::Base);
    return own;
}
