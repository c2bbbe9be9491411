// Group boxes whose caption carries a small shadow, and a radio group built on them.
#pragma once

#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <vector>

#include "ui/RxCtrls.h"

class QScreen;

/// Moves the window `w` to the centre of `screen` (its own screen when null).
void CenterOnScreen(QWidget* w, const QScreen* screen = nullptr);

/// A group box that paints its own frame and a shadowed caption. The caption is the
/// QGroupBox title (mnemonics work as usual).
class TCustomFTNGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TCustomFTNGroupBox(QWidget* parent = nullptr);
    explicit TCustomFTNGroupBox(const QString& caption, QWidget* parent = nullptr);

    /// Default: the palette's button-highlight (Light) colour at construction.
    QColor ShadowColor() const { return FShadowColor; }
    /// Shadow offset in pixels, default 1.
    int ShadowSize() const { return FShadowSize; }
    /// Default spLeftTop; the dialogs of this program use spRightBottom.
    TShadowPosition ShadowPos() const { return FShadowPos; }
    /// Each setter repaints only when the value changes.
    void SetShadowColor(const QColor& color);
    void SetShadowSize(int size);
    void SetShadowPos(TShadowPosition pos);
    /// 3-D look (highlight + shadow frame, the default) or a flat window-frame line.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool on);

    /// Paints the frame and caption onto `painter` (what paintEvent does).
    void Paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FShadowColor;
    int FShadowSize = 1;
    TShadowPosition FShadowPos = spLeftTop;
    bool FCtl3D = true;
};

class TFTNGroupBox : public TCustomFTNGroupBox {
    Q_OBJECT
public:
    using TCustomFTNGroupBox::TCustomFTNGroupBox;
};

class TCustomFTNRadioGroup;

/// One button of a radio group; created and owned by the group.
class TGroupButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TGroupButton(TCustomFTNRadioGroup* group);
    ~TGroupButton() override;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TCustomFTNRadioGroup* FGroup;
    bool FInClick = false;
};

/// A shadowed group box holding one radio button per entry of Items, laid out in Columns
/// columns. ItemIndex is the checked button, -1 for none.
class TCustomFTNRadioGroup : public TCustomFTNGroupBox {
    Q_OBJECT
public:
    explicit TCustomFTNRadioGroup(QWidget* parent = nullptr);
    explicit TCustomFTNRadioGroup(const QString& caption, QWidget* parent = nullptr);
    ~TCustomFTNRadioGroup() override;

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
    TGroupButton* Button(int index) const { return FButtons.at(static_cast<size_t>(index)); }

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
    friend class TGroupButton;
    void ArrangeButtons();
    void UpdateButtons();
    void ButtonClick(TGroupButton* button);

    std::vector<TGroupButton*> FButtons;
    QStringList FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class TFTNRadioGroup : public TCustomFTNRadioGroup {
    Q_OBJECT
public:
    using TCustomFTNRadioGroup::TCustomFTNRadioGroup;
};
