// How the window fits the desktop: icon theme images with our own as the fallback, sharp at
// 200 %; the program icon; FTN dates as they are; header fields of a sensible width; colours
// that read on a light and a dark palette.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MainTestHome.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/Message.h"
#include "ui/AreaTreeView.h"
#include "ui/DesktopPalette.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/MessageLineStyler.h"
#include "ui/QtText.h"

namespace {

class PlainMessage : public Message {
public:
    void Load(int) override {}
    void ReadHeader(Stream&) override {}
    void ReadText(Stream&) override {}
    void WriteTo(Stream&) override {}
};

const Glyph kAllGlyphs[] = {Glyph::NewMsg, Glyph::Reply, Glyph::Forward,   Glyph::WriteFile,
                            Glyph::Attach, Glyph::Print, Glyph::Delete,    Glyph::Back,
                            Glyph::Next,   Glyph::Close, Glyph::HiddenInfo};

/// A theme in `dir` named "runeltest" with a red 24 x 24 "document-print" and a green
/// "go-next", and nothing else.
void WriteTheme(const QString& dir) {
    QDir().mkpath(dir + QStringLiteral("/runeltest/24x24/actions"));
    QFile index(dir + QStringLiteral("/runeltest/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=runeltest\nDirectories=24x24/actions\n\n"
                "[24x24/actions]\nSize=24\nType=Fixed\n");
    index.close();
    for (const auto& [name, color] :
         {std::pair{"document-print", Qt::red}, std::pair{"go-next", Qt::green}}) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(dir + QStringLiteral("/runeltest/24x24/actions/") +
                               QString::fromLatin1(name) + QStringLiteral(".png")));
    }
}

} // namespace

TEST(DesktopIcons, TheThemeGivesTheImagesItHasByTheirStandardNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteTheme(dir.path());
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(QStringLiteral("runeltest"));
    EXPECT_EQ(GlyphIcon(Glyph::Print).pixmap(24).toImage().pixelColor(12, 12), QColor(Qt::red));
    EXPECT_EQ(GlyphIcon(Glyph::Next).pixmap(24).toImage().pixelColor(12, 12), QColor(Qt::green));
    // What the theme lacks is our drawing.
    for (Glyph g : {Glyph::Reply, Glyph::HiddenInfo})
        EXPECT_EQ(GlyphIcon(g).pixmap(24).toImage(), DrawnGlyphIcon(g).pixmap(24).toImage());
    QIcon::setThemeName(QString());
}

TEST(DesktopIcons, TheStandardNamesAreTheFreedesktopOnes) {
    EXPECT_EQ(GlyphThemeName(Glyph::NewMsg), QStringLiteral("mail-message-new"));
    EXPECT_EQ(GlyphThemeName(Glyph::Reply), QStringLiteral("mail-reply-sender"));
    EXPECT_EQ(GlyphThemeName(Glyph::Print), QStringLiteral("document-print"));
    EXPECT_EQ(GlyphThemeName(Glyph::Delete), QStringLiteral("edit-delete"));
    EXPECT_TRUE(GlyphThemeName(Glyph::HiddenInfo).isEmpty());
}

TEST(DesktopIcons, OurImagesAreDrawnForTheDevicePixelsAt200Percent) {
    for (Glyph g : kAllGlyphs) {
        for (int size : {16, 22, 24}) {
            const QPixmap pm = DrawnGlyphIcon(g).pixmap(QSize(size, size), 2.0);
            // Twice as many device pixels, not a blown-up small image: the drawing at double
            // size differs from the single size scaled up.
            EXPECT_EQ(pm.size(), QSize(2 * size, 2 * size)) << static_cast<int>(g) << " " << size;
            const QImage sharp = pm.toImage();
            const QImage blown = DrawnGlyphIcon(g)
                                     .pixmap(QSize(size, size), 1.0)
                                     .toImage()
                                     .scaled(2 * size, 2 * size);
            EXPECT_NE(sharp.convertToFormat(QImage::Format_ARGB32),
                      blown.convertToFormat(QImage::Format_ARGB32))
                << static_cast<int>(g) << " " << size;
        }
    }
}

TEST(DesktopIcons, TheMenuTickIsDrawnForTheDevicePixelsAt200Percent) {
    EXPECT_EQ(MenuTickImage().pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    EXPECT_NE(MenuTickImage().pixmap(QSize(16, 16), 2.0).toImage(),
              MenuTickImage().pixmap(QSize(16, 16), 1.0).toImage().scaled(32, 32));
}

TEST(DesktopIcons, TheProgramIconIsOurSvgInEverySize) {
    const QIcon& icon = ProgramIcon();
    for (int size : {16, 32, 48, 128, 256}) {
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The icon's blue tile fills the middle.
        const QColor middle = image.pixelColor(size / 2, size / 2 + size / 4);
        EXPECT_EQ(middle.alpha(), 255) << size;
    }
    QFile svg(QStringLiteral(":/icons/runel.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}

TEST(FtnDates, NoLocaleFormatShowsATimeZone) {
    const DateTime value = EncodeDateTime(2026, 12, 24, 21, 3, 4);
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "ru_RU", "ja_JP", "fi_FI"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        const QString text = DateTimeToQString(value);
        const QString zone =
            locale.toString(QDateTime(QDate(2026, 12, 24), QTime(21, 3, 4)), QStringLiteral("t"));
        EXPECT_FALSE(text.contains(zone)) << name << ": " << text.toStdString();
        for (const char* word : {"UTC", "GMT", "CET", "MSK"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(word)))
                << name << ": " << text.toStdString();
        EXPECT_TRUE(text.startsWith(locale.toString(QDate(2026, 12, 24), QLocale::ShortFormat)))
            << name;
        EXPECT_TRUE(text.contains(QStringLiteral("04"))) << name << ": the seconds stay";
        // The one format: the quote attribution's date and time make the same text.
        QtDateFormatter formatter;
        EXPECT_EQ(Utf8ToQString(formatter.ShortDate(value) + " " + formatter.LongTime(value)),
                  text)
            << name;
    }
    QLocale::setDefault(QLocale::system());
}

TEST(FtnDates, TheHeaderLabelsTheDatesAndShowsAZoneOnlyFromTzutc) {
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    MessageHeaderView header;
    EXPECT_EQ(header.writtenCaption->text(), QStringLiteral("Written:"));
    EXPECT_EQ(header.arrivedCaption->text(), QStringLiteral("Arrived:"));
    PlainMessage msg;
    msg.DateWritten = EncodeDateTime(2026, 12, 24, 21, 3, 4);
    msg.DateArrived = EncodeDateTime(2026, 12, 25, 8, 0, 0);
    header.ShowMessage(msg, 1, 1);
    EXPECT_EQ(header.writtenLabel->text(), QStringLiteral("24/12/2026 21:03:04"));
    EXPECT_EQ(header.arrivedLabel->text(), QStringLiteral("25/12/2026 08:00:00"));
    const struct {
        const char* Kludge;
        const char* Shown;
    } cases[] = {{"\x01TZUTC: 0300", "24/12/2026 21:03:04 UTC+03:00"},
                 {"\x01TZUTC: -0530", "24/12/2026 21:03:04 UTC-05:30"},
                 {"\x01TZUTC: +0100", "24/12/2026 21:03:04 UTC+01:00"},
                 {"\x01TZUTC: 3", "24/12/2026 21:03:04"},
                 {"\x01TZUTC: 99xx", "24/12/2026 21:03:04"},
                 {"\x01TZUTC: 2500", "24/12/2026 21:03:04"}};
    for (const auto& c : cases) {
        msg.Kludges = {c.Kludge};
        header.ShowMessage(msg, 1, 1);
        EXPECT_EQ(header.writtenLabel->text(), QString::fromLatin1(c.Shown)) << c.Kludge + 1;
        EXPECT_EQ(header.arrivedLabel->text(), QStringLiteral("25/12/2026 08:00:00"));
    }
    QLocale::setDefault(QLocale::system());
}

TEST(HeaderFields, StopAtASensibleWidthInAWideWindow) {
    MessageHeaderView header;
    PlainMessage msg;
    msg.FromName = "Alexander Konstantinopolsky-Smith"; // 33 characters
    msg.FromAddr = StrToAddr("21:1234/5678.9012");
    msg.Subject = std::string(72, 'W');
    header.ShowMessage(msg, 1, 1);
    header.resize(900, 80);
    header.show();
    QApplication::processEvents();
    const int narrowName = header.fromNameField->width();
    const int narrowSubject = header.subjectField->width();
    const QList<QLineEdit*> fields{header.fromNameField, header.toNameField,
                                   header.fromAddressField, header.toAddressField,
                                   header.subjectField};
    QList<int> wide;
    for (int width : {2400, 4000}) {
        header.resize(width, 80);
        QApplication::processEvents();
        QList<int> widths;
        for (QLineEdit* e : fields) {
            widths << e->width();
            EXPECT_LE(e->width(), e->maximumWidth()) << e->objectName().toStdString();
            EXPECT_LT(e->width(), width / 2) << e->objectName().toStdString();
        }
        if (wide.isEmpty())
            wide = widths;
        EXPECT_EQ(widths, wide) << "the fields stop growing";
        EXPECT_GE(header.fromNameField->width(), narrowName);
        EXPECT_GE(header.subjectField->width(), narrowSubject);
        // A field's longest FTN value still fits.
        EXPECT_GE(header.fromNameField->width(),
                  QFontMetrics(header.fromNameField->font())
                      .horizontalAdvance(QString::fromStdString(msg.FromName)));
        EXPECT_GE(header.fromAddressField->width(),
                  QFontMetrics(header.fromAddressField->font())
                      .horizontalAdvance(QStringLiteral("21:1234/5678.9012")));
        EXPECT_GE(header.subjectField->width(),
                  QFontMetrics(header.subjectField->font())
                      .horizontalAdvance(QString::fromStdString(std::string(50, 'a'))));
        // The dates stand beside the fields, not at the far edge.
        EXPECT_LT(header.writtenLabel->mapTo(&header, QPoint()).x(), 2000);
    }
}

namespace {

QPalette LightPalette() {
    QPalette p;
    for (auto [role, color] : {std::pair{QPalette::Window, QColor(0xEF, 0xEF, 0xEF)},
                               std::pair{QPalette::WindowText, QColor(Qt::black)},
                               std::pair{QPalette::Base, QColor(Qt::white)},
                               std::pair{QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7)},
                               std::pair{QPalette::Text, QColor(Qt::black)},
                               std::pair{QPalette::Button, QColor(0xEF, 0xEF, 0xEF)},
                               std::pair{QPalette::ButtonText, QColor(Qt::black)},
                               std::pair{QPalette::Highlight, QColor(0x30, 0x8C, 0xC6)},
                               std::pair{QPalette::HighlightedText, QColor(Qt::white)}})
        p.setColor(role, color);
    return p;
}

QPalette DarkPalette() {
    QPalette p;
    for (auto [role, color] : {std::pair{QPalette::Window, QColor(0x2B, 0x2B, 0x2B)},
                               std::pair{QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
                               std::pair{QPalette::Base, QColor(0x1E, 0x1E, 0x1E)},
                               std::pair{QPalette::AlternateBase, QColor(0x32, 0x32, 0x32)},
                               std::pair{QPalette::Text, QColor(0xEE, 0xEE, 0xEE)},
                               std::pair{QPalette::Button, QColor(0x35, 0x35, 0x35)},
                               std::pair{QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)},
                               std::pair{QPalette::Highlight, QColor(0x3D, 0x6F, 0xB4)},
                               std::pair{QPalette::HighlightedText, QColor(Qt::white)}})
        p.setColor(role, color);
    return p;
}

class DesktopPaletteTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Saved_ = QApplication::palette();
        QApplication::setPalette(GetParam() ? DarkPalette() : LightPalette());
    }
    void TearDown() override { QApplication::setPalette(Saved_); }

private:
    QPalette Saved_;
};

} // namespace

TEST(DesktopPalette, ContrastRatiosAreTheWcagOnes) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::red, Qt::white), 4.0, 0.01);
    EXPECT_TRUE(IsDarkPalette(DarkPalette()));
    EXPECT_FALSE(IsDarkPalette(LightPalette()));
}

TEST(DesktopPalette, ADarkerOrLighterShadeKeepsTheHue) {
    for (const QColor& background : {QColor(Qt::white), QColor(0x1E, 0x1E, 0x1E)}) {
        for (const QColor& c : {QColor(Qt::red), QColor(0x00, 0x00, 0x80), QColor(Qt::magenta),
                                QColor(Qt::black), QColor(Qt::white), QColor(0x00, 0x80, 0x00)}) {
            const QColor r = ReadableOn(c, background);
            EXPECT_GE(ContrastRatio(r, background), kTextContrast) << c.name().toStdString();
            if (ContrastRatio(c, background) >= kTextContrast) {
                EXPECT_EQ(r, c) << "a colour that reads stays as it is";
            } else if (c.hslHue() >= 0) {
                EXPECT_NEAR(r.hslHue(), c.hslHue(), 2) << c.name().toStdString();
            }
        }
    }
}

TEST_P(DesktopPaletteTest, EveryTextOfTheViewTheHeaderAndTheTreeReads) {
    // The message view and the composer's editor with the default profile's colours.
    Profile user;
    MessageEditor view;
    ApplyEditorSettings(view, user);
    const QColor page = view.BackColor();
    EXPECT_EQ(IsDarkPalette(QApplication::palette()), ContrastRatio(page, Qt::black) < 4.5)
        << "the page follows the palette";
    for (int kind = 0; kind < kTextKindCount; ++kind)
        EXPECT_GE(ContrastRatio(view.Style(kind).Color, page), kTextContrast) << "kind " << kind;
    // The quote levels stay told apart.
    for (int a = kTextQuote1; a <= kTextQuote4; ++a)
        for (int b = a + 1; b <= kTextQuote4; ++b)
            EXPECT_NE(view.Style(a).Color, view.Style(b).Color) << a << " " << b;
    EXPECT_GE(ContrastRatio(view.palette().color(QPalette::HighlightedText),
                            view.palette().color(QPalette::Highlight)),
              kTextContrast);

    // The header: names plain and personal, addresses, subject, the number and attributes.
    MessageHeaderView header;
    for (QLineEdit* e : {header.fromNameField, header.fromAddressField, header.toNameField,
                         header.toAddressField, header.subjectField})
        EXPECT_GE(
            ContrastRatio(e->palette().color(QPalette::Text), e->palette().color(QPalette::Base)),
            kTextContrast)
            << e->objectName().toStdString();
    Profile me;
    me.UserName = "Point Operator";
    Profile* was = CurrentUser;
    CurrentUser = &me;
    header.fromNameField->setText(QStringLiteral("Point Operator"));
    EXPECT_NE(header.FromLineColor(), header.ToLineColor()) << "the personal mark shows";
    EXPECT_GE(ContrastRatio(header.FromLineColor(),
                            header.fromNameField->palette().color(QPalette::Base)),
              kTextContrast);
    CurrentUser = was;
    for (QLabel* l : {header.positionLabel, header.attributesLabel, header.writtenLabel})
        EXPECT_GE(ContrastRatio(l->palette().color(QPalette::WindowText),
                                l->palette().color(QPalette::Window)),
                  kTextContrast)
            << l->objectName().toStdString();

    // The tree: areas, folders, the selected area without the focus.
    AreaNodeList tree;
    tree.push_back(FolderNode("Echomail"));
    Area area;
    area.Name = "TALK";
    tree.push_back(AreaEntry(&area));
    AreaTreeView view2;
    view2.SetTree(&tree);
    const QColor base = view2.palette().color(QPalette::Base);
    EXPECT_GE(ContrastRatio(view2.palette().color(QPalette::Text), base), kTextContrast);
    for (int row : {0, 1}) {
        const QModelIndex index = view2.model()->index(row, 0);
        if (row == 1)
            view2.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        QStyleOptionViewItem option;
        option.palette = view2.palette();
        view2.StyleNode(option, index);
        EXPECT_GE(ContrastRatio(option.palette.color(QPalette::Text), base), kTextContrast)
            << "row " << row;
    }
    view2.SetTree(nullptr);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, DesktopPaletteTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });
