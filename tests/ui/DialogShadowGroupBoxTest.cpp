// The shadowed group box and the radio group: painting and layout rules.
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "DialogTestUtil.h"
#include "ui/ShadowGroupBox.h"

// Shadow positions by number in failure messages.
static void PrintTo(ShadowPosition pos, std::ostream* os) {
    *os << static_cast<int>(pos);
}

namespace {

// The colours are distinct, one for each role in painting, so a pixel can be traced back to the
// part that drew it: caption, disabled caption, caption shadow, highlight or dark frame line.
const QColor kBack(255, 255, 255);
const QColor kText(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kShadow(255, 0, 0); // ShadowColor
const QColor kLight(0, 255, 0);  // button highlight
const QColor kDark(0, 0, 255);   // button shadow

// setColor without a group sets the role for the active, inactive and disabled states together.
// The grey disabled text must therefore come after the general text colour, which would otherwise
// overwrite it. The palette is a copy and takes effect with setPalette at the end.
void UsePalette(QWidget& w) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, kBack);
    pal.setColor(QPalette::WindowText, kText);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, kGrey);
    pal.setColor(QPalette::Disabled, QPalette::Window, kBack);
    pal.setColor(QPalette::Light, kLight);
    pal.setColor(QPalette::Disabled, QPalette::Light, kLight);
    pal.setColor(QPalette::Dark, kDark);
    pal.setColor(QPalette::Disabled, QPalette::Dark, kDark);
    w.setPalette(pal);
}

// Calls Paint directly on an image of the box's size, so no window has to be shown and no style or
// screen comes in between. A new QImage has undefined contents; filling it with kBack makes
// untouched pixels count as background.
QImage Render(ShadowGroupBoxBase& box) {
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(kBack);
    QPainter painter(&image);
    box.Paint(painter);
    return image;
}

// Pixels of the caption band (above the frame) that are closest to `color` of the known
// colours, with their mean position.
struct Ink {
    // X and Y are sums while the pixels are gathered and means afterwards. With a Count of 0 they
    // stay 0 and say nothing, so tests check Count before they compare positions.
    int Count = 0;
    double X = 0;
    double Y = 0;
};

// Only the caption's own rectangle is looked at, not the frame
// beside it.
Ink InkOf(const QImage& image, const ShadowGroupBoxBase& box, const QColor& color) {
    const QColor known[] = {kBack, kText, kGrey, kShadow, kLight, kDark};
    const QFontMetrics fm(box.font());
    const int bandHeight = fm.height();
    // The caption starts at x = 8. Its width is measured with TextShowMnemonic so that an '&'
    // marking a shortcut does not add to it.
    const int right =
        8 +
        fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, box.title()).width();
    Ink ink;
    for (int y = 0; y < bandHeight; ++y)
        for (int x = 8; x < std::min(image.width(), right); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pure background is skipped early. A blend that is nearer to white than to the other
            // colours is sorted out below, as its best match is then kBack.
            if (c == kBack)
                continue;
            // Smoothed text edges give mixed colours, so a pixel goes to the known colour with the
            // smallest sum of channel differences. For (60,60,60) black is 180 away, grey 204 and
            // white 585, so it counts as text. On a tie the earlier entry in the list wins.
            const QColor* best = nullptr;
            int bestDist = INT_MAX;
            for (const QColor& k : known) {
                const int d = std::abs(c.red() - k.red()) + std::abs(c.green() - k.green()) +
                              std::abs(c.blue() - k.blue());
                if (d < bestDist) {
                    bestDist = d;
                    best = &k;
                }
            }
            if (*best == color) {
                ++ink.Count;
                ink.X += x;
                ink.Y += y;
            }
        }
    // Guards the division when no pixel of the colour was found.
    if (ink.Count > 0) {
        ink.X /= ink.Count;
        ink.Y /= ink.Count;
    }
    return ink;
}

// The box is set up with the test palette and a fixed size of 160 by 80, so its last column is 159
// and its last row 79, which the pixel checks rely on. The font height depends on the system, so
// positions near the caption are computed from H.
class ShadowGroupBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsePalette(Box);
        Box.SetShadowColor(kShadow);
        Box.resize(160, 80);
        H = Box.fontMetrics().height();
    }
    ShadowGroupBox Box;
    int H = 0;
};

} // namespace

TEST_F(ShadowGroupBoxTest, Defaults) {
    // A fresh box, because the fixture has already changed the palette and shadow colour of its
    // own.
    ShadowGroupBox fresh;
    EXPECT_EQ(fresh.ShadowSize(), 1);
    EXPECT_EQ(fresh.ShadowPos(), ShadowPosition::LeftTop);
    EXPECT_EQ(fresh.ShadowColor(), fresh.palette().color(QPalette::Light));
    EXPECT_TRUE(fresh.Etched());
}

TEST_F(ShadowGroupBoxTest, EmptyCaptionDrawsOnlyTheFrame) {
    const QImage image = Render(Box);
    // The frame starts half a text height down, so that a caption would sit across its top line.
    // With H = 16 that is row 7, and rows 0 to 6 must be blank.
    const int top = H / 2 - 1;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), kBack) << x << "," << y;
    // 3-D frame: the shadow-coloured frame from (0, top), the highlight one a pixel further
    // in and down.
    EXPECT_EQ(image.pixelColor(20, top), kDark);
    EXPECT_EQ(image.pixelColor(20, top + 1), kLight);
    EXPECT_EQ(image.pixelColor(0, 50), kDark);
    EXPECT_EQ(image.pixelColor(1, 50), kLight);
    // The dark frame ends one pixel short of the right and bottom edges, at 158 and 78, which
    // leaves 159 and 79 for the highlight frame.
    EXPECT_EQ(image.pixelColor(158, 50), kDark);
    EXPECT_EQ(image.pixelColor(159, 50), kLight);
    EXPECT_EQ(image.pixelColor(50, 78), kDark);
    EXPECT_EQ(image.pixelColor(50, 79), kLight);
}

TEST_F(ShadowGroupBoxTest, FlatLookFramesInTheWindowFrameColour) {
    Box.SetEtched(false);
    const QImage image = Render(Box);
    EXPECT_EQ(image.pixelColor(20, H / 2 - 1), kText);
    EXPECT_EQ(image.pixelColor(0, 50), kText);
    EXPECT_EQ(image.pixelColor(159, 50), kText);
    // The second column is background: the flat look has a single line, where the etched one has
    // its highlight.
    EXPECT_EQ(image.pixelColor(1, 50), kBack);
}

TEST_F(ShadowGroupBoxTest, CaptionCoversTheFrameAndCastsItsShadowTowardsShadowPos) {
    Box.setTitle(QStringLiteral(" Templates "));
    // Dx and Dy give the direction in which the shadow should lie from the text; y grows
    // downwards, so LeftTop is -1, -1.
    const struct {
        ShadowPosition Pos;
        int Dx, Dy;
    } cases[] = {{ShadowPosition::LeftTop, -1, -1},
                 {ShadowPosition::LeftBottom, -1, 1},
                 {ShadowPosition::RightBottom, 1, 1},
                 {ShadowPosition::RightTop, 1, -1}};
    for (const auto& c : cases) {
        Box.SetShadowPos(c.Pos);
        Box.SetShadowSize(2);
        const QImage image = Render(Box);
        // Without a caption this point lies on the dark top line, so another colour here means
        // that the caption was painted over the frame.
        EXPECT_NE(image.pixelColor(12, H / 2 - 1), kDark) << "caption background hides the frame";
        const Ink text = InkOf(image, Box, kText);
        const Ink shadow = InkOf(image, Box, kShadow);
        ASSERT_GT(text.Count, 0);
        ASSERT_GT(shadow.Count, 0);
        // The mean positions of shadow and text pixels are compared instead of single pixels,
        // which would depend on the font. For LeftBottom the shadow's mean must not be further
        // right (Dx = -1) but must be lower (Dy = 1).
        EXPECT_EQ(shadow.X > text.X, c.Dx > 0) << static_cast<int>(c.Pos);
        EXPECT_EQ(shadow.Y > text.Y, c.Dy > 0) << static_cast<int>(c.Pos);
    }
}

// Size 0 means no shadow for an enabled box. A disabled one is still drawn in two layers, grey
// text over a highlight copy to its lower right, so the same size gives a different picture.
TEST_F(ShadowGroupBoxTest, ZeroShadowIsInvisibleWhenEnabledAndOnePixelHighlightWhenDisabled) {
    Box.setTitle(QStringLiteral(" Options "));
    Box.SetShadowSize(0);
    QImage image = Render(Box);
    EXPECT_GT(InkOf(image, Box, kText).Count, 0);
    EXPECT_EQ(InkOf(image, Box, kShadow).Count, 0);
    EXPECT_EQ(InkOf(image, Box, kLight).Count, 0);

    Box.setEnabled(false);
    image = Render(Box);
    const Ink grey = InkOf(image, Box, kGrey);
    const Ink light = InkOf(image, Box, kLight);
    EXPECT_EQ(InkOf(image, Box, kText).Count, 0) << "disabled text is grey";
    ASSERT_GT(grey.Count, 0);
    ASSERT_GT(light.Count, 0);
    EXPECT_GT(light.X, grey.X);
    EXPECT_GT(light.Y, grey.Y);
    // The grey text hides part of the highlight beneath it, so the two means need not differ by
    // exactly 1; the bound of 2 leaves room for that.
    EXPECT_LT(light.X - grey.X, 2.0) << "one pixel";
}

// ---------------------------------------------------------------------------------------------

namespace {

// Overrides the hook the group asks before a user changes the selection. SetItemIndex still works
// on it, which the tests use to set a starting state.
class ReadOnlyRadioGroup : public ShadowRadioGroup {
public:
    bool CanModify() const override { return false; }
};

} // namespace

// Items fill a column from top to bottom before the next one starts: three items in two columns
// need two rows, with the third item alone in the second column. The column width is (200 - 10) /
// 2 = 95, so the second column starts at 8 + 95 = 103.
TEST(ShadowRadioGroup, ThreeItemsInTwoColumnsFollowTheLayoutRule) {
    ShadowRadioGroup group;
    group.resize(200, 100);
    group.show();
    group.SetColumns(2);
    group.SetItems(
        {QStringLiteral("&Global"), QStringLiteral("&Selected text"), QStringLiteral("Third")});
    ASSERT_EQ(group.ButtonCount(), 3);
    const int h = group.fontMetrics().height();
    // With a font height of 16 the free height is 100 - 16 - 5 = 79, so a button is 39 high and
    // the rows start at 17 and 56. The remainder of 1 is halved to 0 and does not move them.
    const int freeHeight = 100 - h - 5;
    const int bh = freeHeight / 2;
    const int top = h + 1 + (freeHeight % 2) / 2;
    EXPECT_EQ(group.Button(0)->geometry(), QRect(8, top, 95, bh));
    EXPECT_EQ(group.Button(1)->geometry(), QRect(8, top + bh, 95, bh));
    EXPECT_EQ(group.Button(2)->geometry(), QRect(103, top, 95, bh));
    EXPECT_EQ(group.Button(1)->text(), QStringLiteral("&Selected text"));
    EXPECT_FALSE(group.Button(0)->isHidden());

    group.setLayoutDirection(Qt::RightToLeft);
    // Right to left mirrors each button within the group: x becomes width - x - button width, so
    // 200 - 8 - 95 = 97 for the first column and 200 - 103 - 95 = 2 for the second.
    EXPECT_EQ(group.Button(0)->x(), 200 - 8 - 95);
    EXPECT_EQ(group.Button(2)->x(), 200 - 103 - 95);

    group.resize(300, 100);
    // (300 - 10) / 2 = 145.
    EXPECT_EQ(group.Button(0)->width(), 145) << "a resize lays the buttons out again";
}

// Values beyond the limits are pulled to the nearest one, not ignored: after 16, setting -3 gives
// 1.
TEST(ShadowRadioGroup, ColumnsAreClampedToOneToSixteen) {
    ShadowRadioGroup group;
    EXPECT_EQ(group.Columns(), 1);
    group.SetColumns(0);
    EXPECT_EQ(group.Columns(), 1);
    group.SetColumns(20);
    EXPECT_EQ(group.Columns(), 16);
    group.SetColumns(-3);
    EXPECT_EQ(group.Columns(), 1);
}

TEST(ShadowRadioGroup, ItemIndexIsClampedAndChecksExactlyOneButton) {
    ShadowRadioGroup group;
    EXPECT_EQ(group.ItemIndex(), -1);
    // The index is limited to the last button. With none there, that limit is -1, so 0 also
    // becomes -1.
    group.SetItemIndex(0);
    EXPECT_EQ(group.ItemIndex(), -1) << "no buttons yet";
    group.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    group.SetItemIndex(99);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_TRUE(group.Button(2)->isChecked());
    group.SetItemIndex(0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(2)->isChecked());
    // Qt refuses to uncheck the checked button of an exclusive set by setChecked(false), so an
    // index of -1 needs special handling in the group. The loop shows that the previously checked
    // first button was really cleared.
    group.SetItemIndex(-7);
    EXPECT_EQ(group.ItemIndex(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(group.Button(i)->isChecked()) << i;
}

// Index 2 no longer exists after the list shrinks to two items, so it becomes 1 and that button is
// checked. An empty list leaves no valid index but -1.
TEST(ShadowRadioGroup, RemovingItemsMovesItemIndexToTheNewLastItem) {
    ShadowRadioGroup group;
    group.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    group.SetItemIndex(2);
    group.SetItems({QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(group.ButtonCount(), 2);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->isChecked());
    EXPECT_EQ(group.Button(0)->text(), QStringLiteral("x"));
    group.SetItems({});
    EXPECT_EQ(group.ButtonCount(), 0);
    EXPECT_EQ(group.ItemIndex(), -1);
}

TEST(ShadowRadioGroup, ClickSelectsTheButtonAndNotifiesOnce) {
    ShadowRadioGroup group;
    group.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    group.SetItemIndex(0);
    int clicks = 0;
    int changes = 0;
    // Connected after the starting index is set, so the counters record just what the clicks
    // cause.
    QObject::connect(&group, &ShadowRadioGroupBase::Click, [&] { ++clicks; });
    QObject::connect(&group, &ShadowRadioGroupBase::Changed, [&] { ++changes; });
    group.Button(1)->click();
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->isChecked());
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);
    // The second click hits the button that is already checked; an ordinary toggle would clear it.
    group.Button(1)->click();
    EXPECT_TRUE(group.Button(1)->isChecked()) << "a click never unchecks";
    EXPECT_EQ(group.ItemIndex(), 1);
}

// A click and the space key are two ways to the same change, and both must be stopped without a
// Click signal. The events are sent straight to the button, so it needs no keyboard focus.
TEST(ShadowRadioGroup, CanModifyFalseVetoesClicksAndSwallowsSpace) {
    ReadOnlyRadioGroup group;
    group.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    group.SetItemIndex(0);
    int clicks = 0;
    QObject::connect(&group, &ShadowRadioGroupBase::Click, [&] { ++clicks; });
    group.Button(1)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_FALSE(group.Button(1)->isChecked());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // A Qt button normally clicks on the release of Space, so the press alone would not test the
    // veto.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(group.Button(1), &press);
    QApplication::sendEvent(group.Button(1), &release);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(clicks, 0);
}

// The buttons are children of the group and follow its enabled state in both directions, as none
// was disabled on its own.
TEST(ShadowRadioGroup, DisablingTheGroupDisablesEveryButton) {
    ShadowRadioGroup group;
    group.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    group.setEnabled(false);
    EXPECT_FALSE(group.Button(0)->isEnabled());
    EXPECT_FALSE(group.Button(1)->isEnabled());
    group.setEnabled(true);
    EXPECT_TRUE(group.Button(1)->isEnabled());
}

TEST(ShadowRadioGroup, ArrowKeysMoveTheSelectionWithinTheGroup) {
    ShadowRadioGroup group;
    group.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    group.SetItemIndex(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(group.Button(0), &down);
    EXPECT_EQ(group.ItemIndex(), 1);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Sent to the first button although the second is now selected. The step starts from the
    // button that receives the key, so Up goes from 0 round to 2; counted from the selection it
    // would give 0.
    QApplication::sendEvent(group.Button(0), &up);
    EXPECT_EQ(group.ItemIndex(), 2) << "wraps round to the last button";

    // Arrow keys change the selection without a click, so the read-only rule has to hold for them
    // too.
    ReadOnlyRadioGroup fixed;
    fixed.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    fixed.SetItemIndex(0);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(fixed.Button(0), &right);
    EXPECT_EQ(fixed.ItemIndex(), 0);
}
