// Colours that keep their meaning on the desktop's palette, light or dark: the program's own
// colours (the message view's line styles, the tree's, the header fields') keep their hue and
// move their lightness away from the background just as far as text needs to stay readable.
#pragma once

#include <QColor>
#include <QPalette>

/// The contrast ratio text needs on its background (WCAG 2, level AA).
inline constexpr double kTextContrast = 4.5;

/// The WCAG 2 contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& a, const QColor& b);
/// True when the palette draws dark windows with light text.
bool IsDarkPalette(const QPalette& palette);
/// `color` when it reads on `background` with at least `ratio`; else the same hue and
/// saturation made darker (on a light background) or lighter (on a dark one) until it does.
QColor ReadableOn(const QColor& color, const QColor& background, double ratio = kTextContrast);
/// The background of a pane whose own colour is `own`: a light `own` on a dark desktop
/// palette gives way to the palette's Base, so that the pane does not glare; any other stays.
QColor PaneBackground(const QColor& own, const QPalette& desktop);
