// Group boxes whose caption carries a small shadow, and a radio group built on them.
#pragma once

#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <vector>

#include "ui/SmallWidgets.h"

class QScreen;

/// Moves the window `w` to the centre of `screen` (its own screen when null).
void CenterOnScreen(QWidget* w, const QScreen* screen = nullptr);

/// A group box that paints its own frame and a shadowed caption. The caption is the
/// QGroupBox title (mnemonics work as usual).
class ShadowGroupBoxBase : public QGroupBox {
    Q_OBJECT
public:
    explicit ShadowGroupBoxBase(QWidget* parent = nullptr);
    explicit ShadowGroupBoxBase(const QString& caption, QWidget* parent = nullptr);

    /// Default: the palette's button-highlight (Light) colour at construction.
    QColor ShadowColor() const { return FShadowColor; }
    /// Shadow offset in pixels, default 1.
    int ShadowSize() const { return FShadowSize; }
    /// Default ShadowPosition::LeftTop; the dialogs of this program use
    /// ShadowPosition::RightBottom.
    ShadowPosition ShadowPos() const { return FShadowPos; }
    /// Each setter repaints only when the value changes.
    void SetShadowColor(const QColor& color);
    void SetShadowSize(int size);
    void SetShadowPos(ShadowPosition pos);
    /// An etched frame (a highlight line beside a shadow line, the default) or a flat
    /// window-frame line.
    bool Etched() const { return FEtched; }
    void SetEtched(bool on);

    /// Paints the frame and caption onto `painter` (what paintEvent does).
    void Paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FShadowColor;
    int FShadowSize = 1;
    ShadowPosition FShadowPos = ShadowPosition::LeftTop;
    bool FEtched = true;
};

class ShadowGroupBox : public ShadowGroupBoxBase {
    Q_OBJECT
public:
    using ShadowGroupBoxBase::ShadowGroupBoxBase;
};

class ShadowRadioGroupBase;

/// One button of a radio group; created and owned by the group.
class GroupButton : public QRadioButton {
    Q_OBJECT
public:
    explicit GroupButton(ShadowRadioGroupBase* group);
    ~GroupButton() override;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ShadowRadioGroupBase* FGroup;
    bool FInClick = false;
};

/// A shadowed group box holding one radio button per entry of Items, laid out in Columns
/// columns. ItemIndex is the checked button, -1 for none.
class ShadowRadioGroupBase : public ShadowGroupBoxBase {
    Q_OBJECT
public:
    explicit ShadowRadioGroupBase(QWidget* parent = nullptr);
    explicit ShadowRadioGroupBase(const QString& caption, QWidget* parent = nullptr);
    ~ShadowRadioGroupBase() override;

    const QStringList& Items() const { return FItems; }
    /// Copies the captions; ItemIndex past the new end moves to the last item.
    void SetItems(const QStringList& items);
    int ItemIndex() const { return FItemIndex; }
    /// Clamped to -1 .. buttons-1.
    void SetItemIndex(int index);
    int Columns() const { return FColumns; }
    /// Clamped to 1 .. 16.
    void SetColumns(int columns);
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    GroupButton* Button(int index) const { return FButtons.at(static_cast<size_t>(index)); }

    /// Whether the user may change the selection; a descendant may veto.
    virtual bool CanModify() const { return true; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The user picked a button (ItemIndex already updated).
    void Changed();
    void Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class GroupButton;
    void ArrangeButtons();
    void UpdateButtons();
    void ButtonClick(GroupButton* button);

    std::vector<GroupButton*> FButtons;
    QStringList FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class ShadowRadioGroup : public ShadowRadioGroupBase {
    Q_OBJECT
public:
    using ShadowRadioGroupBase::ShadowRadioGroupBase;
};
