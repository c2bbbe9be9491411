/*
 * Paints the program's small images with QPainter at run time and loads the program icon from
 * compiled-in resources. The drawing helpers each return a finished pixmap on a transparent
 * ground, and the public functions wrap those pixmaps into images and icons. List images, menu
 * tick and program icon are built once, on the first call, and handed out by reference, while
 * toolbar icons are put together anew on each call. QPixmap needs a running QGuiApplication, so no
 * image may be asked for before the application object exists.
 */
#include "ui/Glyphs.h"

#include <array>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

// The compiled-in resources live in the UI library; a static library keeps them only when
// something asks for them by name.
static void InitIconResources() {
    // The macro declares a function of the global namespace, so this helper has to stay outside
    // the unnamed namespace below.
    Q_INIT_RESOURCE(icons);
}

namespace {

// Each size is put into a resource path by ProgramIcon, so a size added here needs a PNG of that
// size among the resources.
const int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

const QColor kFolderYellow(0xF2, 0xC2, 0x4B);
const QColor kFolderEdge(0xA6, 0x7C, 0x1A);
const QColor kPaper(0xFD, 0xFD, 0xF8);
const QColor kInk(0x3A, 0x4A, 0x6B);
const QColor kNavy(0x1F, 0x3A, 0x8A);
const QColor kAccent(0xD6, 0x3A, 0x2F);

// A new QPixmap holds undefined pixels; the fill also gives it the alpha channel that the
// antialiased edges blend into.
QPixmap Blank(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// The flap's tip lies at 60 % of the height: for a top of 3.5 and a height of 9 that is y = 8.9.
// The brush is switched off first, because the painter would otherwise fill the open path as if it
// were closed. The painter keeps the edge pen and the empty brush afterwards, so a caller that
// draws on must set its own.
void Envelope(QPainter& p, const QRectF& r, const QColor& fill, const QColor& edge) {
    p.setPen(QPen(edge, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, 1.0, 1.0);
    QPainterPath flap;
    flap.moveTo(r.left(), r.top());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.6);
    flap.lineTo(r.right(), r.top());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

QPixmap DrawListImage(int index) {
    QPixmap pm = Blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case kImgFolderClosed:
        // The coordinates end in .5 because a pen one unit wide is centred on its line: at 3.5 it
        // covers exactly pixel row 3, while at 3 antialiasing would smear it over two rows. The
        // tab is drawn before the body, which covers the tab's lower edge (the tab ends at 6.5,
        // the body starts at 5.5).
        p.setPen(QPen(kFolderEdge, 1.0));
        p.setBrush(kFolderYellow.darker(110));
        p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
        p.setBrush(kFolderYellow);
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8.5), 1, 1);
        break;
    case kImgFolderOpen: {
        p.setPen(QPen(kFolderEdge, 1.0));
        p.setBrush(kFolderYellow.darker(115));
        p.drawRoundedRect(QRectF(1.5, 3.5, 12, 10.5), 1, 1);
        QPolygonF front;
        front << QPointF(1.5, 14) << QPointF(4, 7.5) << QPointF(15, 7.5) << QPointF(12.5, 14);
        p.setBrush(kFolderYellow.lighter(110));
        p.drawPolygon(front);
        break;
    }
    case kImgAreaRead:
        Envelope(p, QRectF(1.5, 3.5, 13, 9), QColor(0xE4, 0xE9, 0xF2), QColor(0x6F, 0x7F, 0x9C));
        break;
    case kImgAreaUnread:
        Envelope(p, QRectF(1.5, 3.5, 13, 9), QColor(0xFF, 0xF3, 0xB0), kFolderEdge);
        // Envelope left its edge pen set, which would give the dot an outline. The dot comes last
        // because it overlaps the envelope's top right corner.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(10, 1, 5.5, 5.5));
        break;
    case kImgSubjRow:
        p.setPen(QPen(QColor(0x8A, 0x96, 0xAD), 1.0));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(QColor(0xB5, 0xBE, 0xCF), 1.0));
        // Runs for y = 5, 7, 9 and 11, which gives four text lines from 5.5 to 11.5, all inside
        // the page that ends at 14.5.
        for (int y = 5; y <= 12; y += 2)
            p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
        break;
    case kImgSubjRowSelected:
        p.setPen(QPen(kNavy, 1.0));
        p.setBrush(QColor(0xDC, 0xE8, 0xFF));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(kNavy, 1.0));
        for (int y = 5; y <= 12; y += 2)
            p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
        // The marker takes the columns 0 to 3, left of the page's edge at 3.5, so the page itself
        // sits where it does in the unselected image.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPolygon(QPolygonF() << QPointF(0, 5) << QPointF(3, 8) << QPointF(0, 11));
        break;
    // An index without a drawing yields a fully transparent image.
    default:
        break;
    }
    return pm;
}

// Works in the 24-unit space of DrawGlyph. The two triangles mirror each other about x = 12, so
// the tip at 7 becomes 17.
void Arrow(QPainter& p, bool left, const QColor& c) {
    QPolygonF tri;
    if (left)
        tri << QPointF(16, 5) << QPointF(7, 12) << QPointF(16, 19);
    else
        tri << QPointF(8, 5) << QPointF(17, 12) << QPointF(8, 19);
    p.setPen(QPen(c.darker(130), 1.0));
    p.setBrush(c);
    p.drawPolygon(tri);
}

// Both directions mirror each other about x = 12 (a start at 19 becomes 5), so a change to one
// side has to be made to the other as 24 - x. The head is painted after the shaft and reaches over
// its end, which hides the round cap.
void CurvedArrow(QPainter& p, bool toLeft) {
    QPainterPath path;
    if (toLeft) {
        path.moveTo(19, 18);
        path.cubicTo(19, 10, 14, 9, 8, 9);
    } else {
        path.moveTo(5, 18);
        path.cubicTo(5, 10, 10, 9, 16, 9);
    }
    p.setPen(QPen(kNavy, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPolygonF head;
    if (toLeft)
        head << QPointF(9, 4.5) << QPointF(3.5, 9) << QPointF(9, 13.5);
    else
        head << QPointF(15, 4.5) << QPointF(20.5, 9) << QPointF(15, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawPolygon(head);
}

/// The glyph drawn on a square of `size` device pixels (the drawing is made for 24).
QPixmap DrawGlyph(Glyph glyph, int size) {
    QPixmap pm = Blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing below uses a 24 x 24 space, and pen widths and font size scale with it: at size
    // 48 the factor is 2, so a 1.2 pen becomes 2.4 pixels wide.
    p.scale(size / 24.0, size / 24.0);
    // There is no default case, so a compiler that checks switches over enums can report a glyph
    // added without a drawing; such a glyph would come out blank.
    switch (glyph) {
    case Glyph::NewMsg:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 2.5, 13, 18));
        p.setPen(QPen(QColor(0xA8, 0xB2, 0xC4), 1.0));
        for (int y = 7; y <= 16; y += 3)
            p.drawLine(QPointF(7, y + 0.5), QPointF(15, y + 0.5));
        // The green plus is drawn last because it lies over the page's lower right corner.
        p.setPen(QPen(QColor(0x2E, 0x8B, 0x3E), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 14), QPointF(18, 22));
        p.drawLine(QPointF(14, 18), QPointF(22, 18));
        break;
    case Glyph::Reply:
        CurvedArrow(p, true);
        break;
    case Glyph::Forward:
        CurvedArrow(p, false);
        break;
    case Glyph::WriteFile:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0x5A, 0x78, 0xB8));
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7.5, 3.5, 9, 6));
        p.setBrush(QColor(0xD8, 0xDE, 0xEA));
        p.drawRect(QRectF(6.5, 13.5, 11, 7));
        break;
    case Glyph::Attach: {
        QPainterPath clip;
        clip.moveTo(15, 6);
        clip.lineTo(15, 17);
        clip.cubicTo(15, 21, 9, 21, 9, 17);
        clip.lineTo(9, 5);
        clip.cubicTo(9, 2, 13, 2, 13, 5);
        clip.lineTo(13, 16);
        p.setPen(QPen(QColor(0x55, 0x5F, 0x70), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
        break;
    }
    case Glyph::Print:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(7.5, 3.5, 9, 6));
        p.setBrush(QColor(0x9A, 0xA4, 0xB5));
        p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7.5, 15.5, 9, 5));
        break;
    case Glyph::Delete:
        p.setPen(QPen(kAccent, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::Back:
        Arrow(p, true, QColor(0x3C, 0x7D, 0xD9));
        break;
    case Glyph::Next:
        Arrow(p, false, QColor(0x3C, 0x7D, 0xD9));
        break;
    case Glyph::HiddenInfo: {
        p.setPen(QPen(QColor(0x80, 0x00, 0x00), 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        QFont f = p.font();
        // The size is set in pixels, not points, so the text keeps its proportion to the box
        // whatever the screen's resolution; the painter's scale enlarges it with the rest.
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("^A"));
        break;
    }
    case Glyph::Close:
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
        break;
    }
    return pm;
}

} // namespace

const QPixmap& ListImage(int index) {
    static const std::array<QPixmap, kListImageCount> images = [] {
        std::array<QPixmap, kListImageCount> list;
        for (int i = 0; i < kListImageCount; ++i)
            list[static_cast<size_t>(i)] = DrawListImage(i);
        return list;
    }();
    // An index outside 0 to kListImageCount - 1, such as -1 or 6, falls back to image 0, the
    // closed folder, so the array is never read out of bounds.
    return images[static_cast<size_t>(index >= 0 && index < kListImageCount ? index : 0)];
}

const QIcon& MenuTickImage() {
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 24, 32}) {
            QPixmap pm = Blank(size);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(size / 16.0, size / 16.0);
            p.setPen(QPen(kNavy, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF() << QPointF(3, 8.5) << QPointF(6.5, 12) << QPointF(13, 4));
            // Painting has to end before the icon takes its copy, since QPixmap shares its data
            // and must not be copied while a painter is active on it.
            p.end();
            result.addPixmap(pm);
        }
        return result;
    }();
    return icon;
}

// Paints all seven sizes on every call, so a caller that needs the icon often should keep it.
QIcon DrawnGlyphIcon(Glyph glyph) {
    // Every size a toolbar or menu asks for at 100 % to 200 % scaling drawn for itself, so
    // that no size is a blurred enlargement of another.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 44, 48, 64})
        icon.addPixmap(DrawGlyph(glyph, size));
    return icon;
}

QString GlyphThemeName(Glyph glyph) {
    switch (glyph) {
    case Glyph::NewMsg:
        return QStringLiteral("mail-message-new");
    case Glyph::Reply:
        return QStringLiteral("mail-reply-sender");
    case Glyph::Forward:
        return QStringLiteral("mail-forward");
    case Glyph::WriteFile:
        return QStringLiteral("document-save-as");
    case Glyph::Attach:
        return QStringLiteral("mail-attachment");
    case Glyph::Print:
        return QStringLiteral("document-print");
    case Glyph::Delete:
        return QStringLiteral("edit-delete");
    case Glyph::Back:
        return QStringLiteral("go-previous");
    case Glyph::Next:
        return QStringLiteral("go-next");
    case Glyph::Close:
        return QStringLiteral("window-close");
    case Glyph::HiddenInfo:
        break; // no standard image shows control lines
    }
    return QString();
}

QIcon GlyphIcon(Glyph glyph) {
    const QString name = GlyphThemeName(glyph);
    // The theme is asked first because fromTheme gives an empty icon for a name it lacks, which
    // would leave a button blank. The lookup is repeated on each call, so an icon fetched after a
    // theme change comes from the new theme.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnGlyphIcon(glyph);
}

const QIcon& ProgramIcon() {
    static const QIcon icon = [] {
        // The icon the desktop entry names, compiled in: the drawing itself where Qt has its
        // SVG engine, else the rendered sizes.
        InitIconResources();
        QIcon result(QStringLiteral(":/icons/runel.svg"));
        // Asking for a pixmap forces a real rendering, which shows whether the SVG can be drawn;
        // merely having an icon made from a file name does not.
        if (!result.pixmap(64).isNull())
            return result;
        result = QIcon();
        // Both %1 marks are replaced by the one argument, so 48 gives the folder 48x48.
        for (int size : kProgramIconSizes)
            result.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/runel.png").arg(size));
        return result;
    }();
    return icon;
}
