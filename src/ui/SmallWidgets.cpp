// Small shared widgets: shadowed text, shadowed label, colour combo, scrolling panel.
#include "ui/SmallWidgets.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "ui/QtText.h"

QPoint ShadowOffset(ShadowPosition pos, int size) {
    switch (pos) {
    case ShadowPosition::LeftTop:
        return QPoint(-size, -size);
    case ShadowPosition::LeftBottom:
        return QPoint(-size, size);
    case ShadowPosition::RightBottom:
        return QPoint(size, size);
    case ShadowPosition::RightTop:
        return QPoint(size, -size);
    }
    // Reached only with a value outside the four enumerators; the shadow then lies exactly under
    // the text.
    return QPoint();
}

void DrawShadowText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                    const QColor& textColor, const QColor& shadowColor, ShadowPosition pos,
                    int size) {
    const QPen oldPen = painter.pen();
    // The shadow goes first so that the text covers it where the two overlap. A size of zero or
    // less draws the text alone.
    if (size > 0) {
        painter.setPen(shadowColor);
        painter.drawText(rect.translated(ShadowOffset(pos, size)), flags, text);
    }
    painter.setPen(textColor);
    painter.drawText(rect, flags, text);
    painter.setPen(oldPen);
}

// ---------------------------------------------------------------------------------------------

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The palette is read once, here; a later palette change leaves this colour alone until
    // SetShadowColor is called.
    FShadowColor = palette().color(QPalette::Light);
    setTextFormat(Qt::PlainText);
}

void ShadowLabel::SetShadowColor(const QColor& color) {
    if (color == FShadowColor)
        return;
    FShadowColor = color;
    update();
}

void ShadowLabel::SetShadowSize(int size) {
    if (size == FShadowSize)
        return;
    FShadowSize = size;
    // Both size hints include the shadow size, so the layout has to ask for them again. Colour and
    // position need only a repaint.
    updateGeometry();
    update();
}

void ShadowLabel::SetShadowPos(ShadowPosition pos) {
    if (pos == FShadowPos)
        return;
    FShadowPos = pos;
    update();
}

QSize ShadowLabel::sizeHint() const {
    // The shadow falls to one side on each axis, so its size counts once per axis, whichever
    // corner it points to.
    return QLabel::sizeHint() + QSize(FShadowSize, FShadowSize);
}

QSize ShadowLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() + QSize(FShadowSize, FShadowSize);
}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Leave room for the shadow on the side it falls to, so it is never clipped.
    QRect r = contentsRect();
    const QPoint off = ShadowOffset(FShadowPos, FShadowSize);
    // With LeftTop and size 2 the offset is (-2, -2): the left and top edges move in by 2, and the
    // shadow, shifted back by 2, starts on the original edge.
    r.adjust(off.x() < 0 ? -off.x() : 0, off.y() < 0 ? -off.y() : 0, off.x() > 0 ? -off.x() : 0,
             off.y() > 0 ? -off.y() : 0);
    int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    QColor textColor = palette().color(foregroundRole());
    QColor shadowColor = FShadowColor;
    ShadowPosition pos = FShadowPos;
    int size = FShadowSize;
    // A disabled label takes its colours from the palette, and one without a shadow gets one pixel
    // to the lower right. The members stay unchanged, so enabling it brings the normal look back.
    if (!isEnabled()) {
        if (size == 0) {
            pos = ShadowPosition::RightBottom;
            size = 1;
        }
        textColor = palette().color(QPalette::Disabled, QPalette::WindowText);
        shadowColor = palette().color(QPalette::Light);
    }
    DrawShadowText(painter, r, flags, text(), textColor, shadowColor, pos, size);
}

// ---------------------------------------------------------------------------------------------

namespace {

struct NamedColor {
    const char* Name;
    BgrColor Value;
};

// The sixteen standard colours, as 0x00BBGGRR.
constexpr NamedColor kNamedColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

constexpr int kColorRole = Qt::UserRole + 1;
constexpr int kOtherRole = Qt::UserRole + 2;

QIcon SwatchIcon(BgrColor color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(BgrToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // The outline reaches one pixel beyond the given width and height, so 15 by 11 frames the
    // whole 16 by 12 pixmap.
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

} // namespace

ColorCombo::ColorCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    for (const NamedColor& c : kNamedColors)
        AddColorItem(QString::fromLatin1(c.Name), c.Value);
    addItem(tr("Other..."));
    // The entry is recognised by this role, not by its translated text or its index, which grows
    // as custom colours are added.
    setItemData(count() - 1, true, kOtherRole);
    setCurrentIndex(0);
    // The activated signal comes only from a choice by the user, so setCurrentIndex in SetColor
    // does not lead back into ItemActivated.
    connect(this, &QComboBox::activated, this, &ColorCombo::ItemActivated);
}

int ColorCombo::AddColorItem(const QString& name, BgrColor color) {
    // Custom entries go before "Other...", which stays last.
    int at = count();
    if (at > 0 && itemData(at - 1, kOtherRole).toBool())
        --at;
    insertItem(at, SwatchIcon(color), name);
    setItemData(at, static_cast<uint>(color), kColorRole);
    return at;
}

int ColorCombo::IndexOfColor(BgrColor color) const {
    // "Other..." has no colour value and would read as 0, the value of black, so it is skipped by
    // its role.
    for (int i = 0; i < count(); ++i)
        if (!itemData(i, kOtherRole).toBool() && itemData(i, kColorRole).toUInt() == color)
            return i;
    return -1;
}

BgrColor ColorCombo::Color() const {
    return static_cast<BgrColor>(itemData(currentIndex(), kColorRole).toUInt());
}

void ColorCombo::SetColor(BgrColor color) {
    // The whole value is kept (a high byte from a file survives a load and store); the
    // swatch shows the low three bytes.
    int index = IndexOfColor(color);
    // The name shows the stored value in hexadecimal, padded to six digits: 0x1234 becomes "Custom
    // #001234". After the sixteen named entries the first custom one gets index 16 and pushes
    // "Other..." to 17.
    if (index < 0)
        index =
            AddColorItem(QStringLiteral("Custom #%1").arg(color, 6, 16, QLatin1Char('0')), color);
    setCurrentIndex(index);
    FLastIndex = index;
}

void ColorCombo::ItemActivated(int index) {
    if (!itemData(index, kOtherRole).toBool()) {
        FLastIndex = index;
        return;
    }
    const QColor chosen = QColorDialog::getColor(
        BgrToQColor(static_cast<BgrColor>(itemData(FLastIndex, kColorRole).toUInt())), this);
    // Choosing "Other..." has already made it the current entry, so a cancelled dialog has to go
    // back to the last real colour. FLastIndex stays valid because new colours go in behind the
    // existing ones.
    if (!chosen.isValid()) {
        setCurrentIndex(FLastIndex);
        return;
    }
    SetColor(QColorToBgr(chosen));
}

// ---------------------------------------------------------------------------------------------

ScrollPanel::ScrollPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FTimer.setInterval(40);
    connect(&FTimer, &QTimer::timeout, this, &ScrollPanel::ScrollStep);
}

void ScrollPanel::SetLines(const QStringList& lines) {
    FLines = lines;
    FOffset = 0;
    update();
}

void ScrollPanel::SetActive(bool active) {
    if (active)
        FTimer.start();
    else
        FTimer.stop();
}

void ScrollPanel::ScrollStep() {
    const int lineHeight = fontMetrics().height();
    // One full turn: the text enters at the bottom edge and leaves at the top.
    const int period = static_cast<int>(FLines.size()) * lineHeight + contentsRect().height();
    // With 3 lines of 15 pixels and a height of 100 the period is 145, so the offset runs from 0
    // to 144 and starts again. The test avoids a division by zero in a panel without lines or
    // height.
    FOffset = period > 0 ? (FOffset + 1) % period : 0;
    update();
}

void ScrollPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    // Lines outside the area are drawn as well; the clip keeps them off the frame.
    painter.setClipRect(area);
    const int lineHeight = fontMetrics().height();
    int y = area.bottom() - FOffset;
    for (const QString& line : FLines) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter, line);
        y += lineHeight;
    }
}
