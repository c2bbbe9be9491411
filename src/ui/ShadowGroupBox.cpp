// Shadowed group boxes and the radio group built on them.
#include "ui/ShadowGroupBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

namespace {

// Draws a one-pixel frame on the rectangle with edges left, top (inclusive) and right,
// bottom (exclusive), like the window system's frame-rectangle call.
void FrameRect(QPainter& p, int left, int top, int right, int bottom, const QColor& color) {
    // An empty rectangle has no last row or column; the lines below would then fall outside it.
    if (right <= left || bottom <= top)
        return;
    const int w = right - left;
    const int h = bottom - top;
    p.fillRect(left, top, w, 1, color);
    // Right and bottom are exclusive, so the last line lies one pixel before them: bottom 60 is
    // drawn at 59.
    p.fillRect(left, bottom - 1, w, 1, color);
    p.fillRect(left, top, 1, h, color);
    p.fillRect(right - 1, top, 1, h, color);
}

// Shared by painting and sizeHint, so the caption is measured just as it is drawn, with a
// mnemonic's ampersand not counted.
constexpr int kCaptionFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;

} // namespace

ShadowGroupBoxBase::ShadowGroupBoxBase(QWidget* parent) : ShadowGroupBoxBase(QString(), parent) {}

ShadowGroupBoxBase::ShadowGroupBoxBase(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent) {
    // Taken once; a later palette change does not alter it.
    FShadowColor = palette().color(QPalette::Light);
}

void ShadowGroupBoxBase::SetShadowColor(const QColor& color) {
    if (color == FShadowColor)
        return;
    FShadowColor = color;
    update();
}

void ShadowGroupBoxBase::SetShadowSize(int size) {
    if (size == FShadowSize)
        return;
    FShadowSize = size;
    update();
}

void ShadowGroupBoxBase::SetShadowPos(ShadowPosition pos) {
    if (pos == FShadowPos)
        return;
    FShadowPos = pos;
    update();
}

void ShadowGroupBoxBase::SetEtched(bool on) {
    if (on == FEtched)
        return;
    FEtched = on;
    update();
}

void ShadowGroupBoxBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

// The order matters: the frame runs through the caption's place, the caption's background then
// covers that piece of it, and the text comes last.
void ShadowGroupBoxBase::Paint(QPainter& painter) {
    painter.setFont(font());
    const QFontMetrics fm(font());
    const int h = fm.height();
    const QPalette& pal = palette();

    int left = 0;
    // Puts the top line at mid-height of the caption: a font height of 16 gives 7.
    int top = h / 2 - 1;
    int right = width();
    int bottom = height();
    // Two frames one pixel apart. In a box of 100 by 60 with font height 16, the light one spans x
    // 1 to 99 and y 8 to 59, the dark one x 0 to 98 and y 7 to 58. The dark one is drawn second
    // and wins where they cross.
    if (FEtched) {
        ++left;
        ++top;
        FrameRect(painter, left, top, right, bottom, pal.color(QPalette::Light));
        --left;
        --top;
        --right;
        --bottom;
        FrameRect(painter, left, top, right, bottom, pal.color(QPalette::Dark));
    } else {
        FrameRect(painter, left, top, right, bottom, pal.color(QPalette::WindowText));
    }

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int textWidth = fm.boundingRect(QRect(), kCaptionFlags, caption).width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? right - textWidth - 8 : 8;
    const QRect captionRect(x, 0, textWidth, h);
    painter.fillRect(captionRect, pal.color(backgroundRole()));

    ShadowPosition pos = FShadowPos;
    int size = FShadowSize;
    QColor shadowColor = FShadowColor;
    QColor textColor = pal.color(foregroundRole());
    // Disabled text gets a light shadow for an engraved look, which needs an offset of at least 1.
    // Only the local copies change, so the set values return when the box is enabled.
    if (!isEnabled()) {
        if (size == 0) {
            pos = ShadowPosition::RightBottom;
            size = 1;
        }
        textColor = pal.color(QPalette::Disabled, QPalette::WindowText);
        shadowColor = pal.color(QPalette::Light);
    }
    DrawShadowText(painter, captionRect, kCaptionFlags | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   caption, textColor, shadowColor, pos, size);
}

// ---------------------------------------------------------------------------------------------

GroupButton::GroupButton(ShadowRadioGroupBase* group) : QRadioButton(group), FGroup(group) {
    // The position in FButtons is the button's ItemIndex, so buttons must be created in item
    // order.
    FGroup->FButtons.push_back(this);
    // The group decides which button is checked; Qt's own exclusivity would forbid the
    // "no button" state (ItemIndex -1).
    setAutoExclusive(false);
    // Stays hidden until ArrangeButtons has given it a place.
    setVisible(false);
}

// Reaches into the group's list, so the group must still be whole when a button is deleted.
GroupButton::~GroupButton() {
    auto& list = FGroup->FButtons;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GroupButton::nextCheckState() {
    // A click never toggles by itself: the group checks the button through ItemIndex.
    if (FInClick || FGroup->FUpdating || !FGroup->CanModify())
        return;
    // ButtonClick emits signals whose slots run at once; the flag keeps a slot that clicks this
    // button again from recursing.
    FInClick = true;
    FGroup->ButtonClick(this);
    FInClick = false;
}

void GroupButton::keyPressEvent(QKeyEvent* event) {
    // When the group refuses changes, the key is swallowed so that the button does not even look
    // pressed.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Space) &&
        !FGroup->CanModify()) {
        event->accept();
        return;
    }
    // Without Qt's exclusivity the arrow keys would leave the group: move to the neighbour
    // (wrapping round) and pick it, as in a radio group of the window system.
    int step = 0;
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right)
        step = 1;
    else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left)
        step = -1;
    const auto& list = FGroup->FButtons;
    const auto it = std::find(list.begin(), list.end(), this);
    if (step != 0 && it != list.end() && list.size() > 1) {
        const int count = static_cast<int>(list.size());
        // Adding count keeps the sum from going negative: with 3 buttons, up from 0 gives (0 - 1 +
        // 3) % 3 = 2, and down from 2 gives 6 % 3 = 0.
        const int next = (static_cast<int>(it - list.begin()) + step + count) % count;
        GroupButton* target = list[static_cast<size_t>(next)];
        target->setFocus(Qt::TabFocusReason);
        // Goes through nextCheckState, so CanModify still decides; when it refuses, only the focus
        // moves.
        target->click();
        event->accept();
        return;
    }
    QRadioButton::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

ShadowRadioGroupBase::ShadowRadioGroupBase(QWidget* parent)
    : ShadowRadioGroupBase(QString(), parent) {}

ShadowRadioGroupBase::ShadowRadioGroupBase(const QString& caption, QWidget* parent)
    : ShadowGroupBoxBase(caption, parent) {}

ShadowRadioGroupBase::~ShadowRadioGroupBase() {
    // The buttons unregister from FButtons; let them go while the list still exists.
    while (!FButtons.empty())
        delete FButtons.back();
}

void ShadowRadioGroupBase::SetItems(const QStringList& items) {
    FItems = items;
    // With index 4 and two items left it becomes 1, with none left -1. The field is set directly
    // because the buttons do not match the items yet; UpdateButtons then sets the checks.
    if (FItemIndex >= static_cast<int>(FItems.size()))
        FItemIndex = static_cast<int>(FItems.size()) - 1;
    UpdateButtons();
}

// Emits neither Changed nor Click, which are kept for the user's choice. Without buttons the range
// shrinks to -1 alone.
void ShadowRadioGroupBase::SetItemIndex(int index) {
    index = std::clamp(index, -1, ButtonCount() - 1);
    if (index == FItemIndex)
        return;
    if (FItemIndex >= 0 && FItemIndex < ButtonCount())
        Button(FItemIndex)->setChecked(false);
    FItemIndex = index;
    if (FItemIndex >= 0)
        Button(FItemIndex)->setChecked(true);
}

void ShadowRadioGroupBase::SetColumns(int columns) {
    // The lower bound also keeps the divisions by FColumns valid.
    columns = std::clamp(columns, 1, 16);
    if (columns == FColumns)
        return;
    FColumns = columns;
    ArrangeButtons();
    update();
}

// Adjusts the number of buttons at the end of the list and reuses the rest. Each constructor adds
// to FButtons and each destructor removes from it, which is what ends the two loops. FUpdating
// blocks clicks meanwhile.
void ShadowRadioGroupBase::UpdateButtons() {
    FUpdating = true;
    while (ButtonCount() < static_cast<int>(FItems.size()))
        new GroupButton(this);
    while (ButtonCount() > static_cast<int>(FItems.size()))
        delete FButtons.back();
    for (int i = 0; i < ButtonCount(); ++i) {
        Button(i)->setText(FItems.at(i));
        Button(i)->setChecked(i == FItemIndex);
    }
    FUpdating = false;
    ArrangeButtons();
    updateGeometry();
    update();
}

// Fills column by column below the caption. Without buttons it must return early, since perColumn
// would be 0 and is divided by.
void ShadowRadioGroupBase::ArrangeButtons() {
    if (FButtons.empty())
        return;
    const int h = fontMetrics().height();
    const int count = ButtonCount();
    // Rounded up: 7 buttons in 3 columns give 3 rows, filled 3, 3 and 1.
    const int perColumn = (count + FColumns - 1) / FColumns;
    const int buttonWidth = (width() - 10) / FColumns;
    const int freeHeight = height() - h - 5;
    const int buttonHeight = freeHeight / perColumn;
    // Half of the pixels left over goes above the first row. With font height 16, box height 122
    // and 3 rows, 101 pixels are free, each button gets 33, and the margin is 17 + 1 = 18.
    const int topMargin = h + 1 + (freeHeight % perColumn) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int k = 0; k < count; ++k) {
        // With 3 rows, button 4 lands in column 1, row 1. Right to left mirrors the column: at
        // width 200 and button width 95, left 8 becomes 97.
        int left = (k / perColumn) * buttonWidth + 8;
        if (rtl)
            left = width() - left - buttonWidth;
        const int top = (k % perColumn) * buttonHeight + topMargin;
        GroupButton* button = Button(k);
        // A box smaller than its margins gives negative sizes, which are cut to 0.
        button->setGeometry(left, top, std::max(0, buttonWidth), std::max(0, buttonHeight));
        button->setLayoutDirection(layoutDirection());
        button->setVisible(true);
    }
}

void ShadowRadioGroupBase::ButtonClick(GroupButton* button) {
    if (FUpdating)
        return;
    const auto it = std::find(FButtons.begin(), FButtons.end(), button);
    if (it == FButtons.end())
        return;
    // The index is set before the signals, so slots read the new value. Clicking the checked
    // button again changes nothing but still emits both.
    SetItemIndex(static_cast<int>(it - FButtons.begin()));
    emit Changed();
    emit Click();
}

// Reverses the sums of ArrangeButtons. Font height 16 and three buttons of height 20 in one column
// give 16 + 5 + 60 + 4 = 85. A caption wider than the columns sets the width, with 8 pixels on
// either side.
QSize ShadowRadioGroupBase::sizeHint() const {
    const int h = fontMetrics().height();
    int buttonWidth = 0;
    int buttonHeight = h;
    for (const GroupButton* b : FButtons) {
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
        buttonHeight = std::max(buttonHeight, b->sizeHint().height());
    }
    const int count = ButtonCount();
    const int perColumn = count > 0 ? (count + FColumns - 1) / FColumns : 0;
    const int captionWidth =
        fontMetrics().boundingRect(QRect(), kCaptionFlags, title()).width() + 16;
    return QSize(std::max(captionWidth, FColumns * buttonWidth + 10 + 8),
                 h + 5 + perColumn * buttonHeight + 4);
}

QSize ShadowRadioGroupBase::minimumSizeHint() const {
    return sizeHint();
}

void ShadowRadioGroupBase::resizeEvent(QResizeEvent* event) {
    ShadowGroupBoxBase::resizeEvent(event);
    ArrangeButtons();
}

void ShadowRadioGroupBase::changeEvent(QEvent* event) {
    ShadowGroupBoxBase::changeEvent(event);
    // Row height and top margin come from the font, and the side of the first column from the
    // direction, so either change needs a new layout.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        ArrangeButtons();
}

void CenterOnScreen(QWidget* w, const QScreen* screen) {
    if (screen == nullptr)
        screen = w->screen();
    if (screen == nullptr)
        return;
    // Both frameGeometry and move count the window's frame, so the whole window is centred, within
    // the area that panels leave free.
    QRect r = w->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    w->move(r.topLeft());
}
