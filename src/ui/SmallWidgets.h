// Small widgets the dialogs share: the shadowed caption drawing, a label with a shadow, a
// colour combo box and a panel that scrolls lines of credits in a loop.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include "config/Config.h"

class QPainter;

/// Direction in which a caption's shadow is drawn.
enum class ShadowPosition { LeftTop, LeftBottom, RightBottom, RightTop };

/// Offset of a shadow of `size` pixels towards `pos`.
QPoint ShadowOffset(ShadowPosition pos, int size);

/// Draws `text` into `rect` with Qt alignment/text `flags`: once in `shadowColor` shifted by
/// ShadowOffset(pos, size), then in `textColor` unshifted on top. The painter's pen is
/// restored afterwards.
void DrawShadowText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                    const QColor& textColor, const QColor& shadowColor, ShadowPosition pos,
                    int size);

/// A label whose text carries a shadow (default: button-highlight colour, one pixel, left
/// top). Rich text is not supported; the text is drawn as plain text with mnemonics.
class ShadowLabel : public QLabel {
    Q_OBJECT
public:
    explicit ShadowLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QColor ShadowColor() const { return FShadowColor; }
    int ShadowSize() const { return FShadowSize; }
    ShadowPosition ShadowPos() const { return FShadowPos; }
    void SetShadowColor(const QColor& color);
    void SetShadowSize(int size);
    void SetShadowPos(ShadowPosition pos);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FShadowColor;
    int FShadowSize = 1;
    ShadowPosition FShadowPos = ShadowPosition::LeftTop;
};

/// A drop-down list of named colours with a swatch each. A colour that is not in the list is
/// added as a "Custom" entry when set, so any value survives a load and store unchanged. The
/// last entry "Other..." opens the colour chooser.
class ColorCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ColorCombo(QWidget* parent = nullptr);

    /// The selected colour as 0x00BBGGRR.
    BgrColor Color() const;
    /// Selects `color`, adding a custom entry when the list has none for it.
    void SetColor(BgrColor color);

private:
    void ItemActivated(int index);
    int IndexOfColor(BgrColor color) const;
    int AddColorItem(const QString& name, BgrColor color);
    int FLastIndex = 0;
};

/// A bordered panel that scrolls its lines upwards in a loop while it is active.
class ScrollPanel : public QFrame {
    Q_OBJECT
public:
    explicit ScrollPanel(QWidget* parent = nullptr);

    void SetLines(const QStringList& lines);
    const QStringList& Lines() const { return FLines; }
    /// Starts or stops the scrolling; stopping keeps the current position.
    void SetActive(bool active);
    bool Active() const { return FTimer.isActive(); }
    /// Moves the text up by one pixel (wrapping around after the last line); one timer tick.
    void ScrollStep();
    int Offset() const { return FOffset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList FLines;
    QTimer FTimer;
    int FOffset = 0;
};
