// The program's images: the shared 16 x 16 image list of the area tree and the subject list,
// the menu tick and the toolbar glyphs (drawn at run time, the glyphs taken from the desktop's
// icon theme where it has them), and the program icon (compiled in).
#pragma once

#include <QIcon>
#include <QPixmap>

/// Indexes of the shared image list.
enum ListImage : int {
    kImgFolderClosed = 0,
    kImgFolderOpen = 1,
    kImgAreaRead = 2,
    kImgSubjRow = 3,
    kImgSubjRowSelected = 4,
    kImgAreaUnread = 5,
    kListImageCount = 6
};

/// Glyphs of the toolbar buttons.
enum class Glyph {
    NewMsg,
    Reply,
    Forward,
    WriteFile,
    Attach,
    Print,
    Delete,
    Back,
    Next,
    HiddenInfo,
    Close
};

/// Image `index` of the shared list (16 x 16).
const QPixmap& ListImage(int index);
/// The image a ticked menu toggle shows.
const QIcon& MenuTickImage();
/// A toolbar and menu image: the desktop icon theme's image of the glyph's standard name
/// where the theme has one, else ours, drawn for each size (sharp at 200 % scaling).
QIcon GlyphIcon(Glyph glyph);
/// Our own drawing of a glyph, whatever the theme has.
QIcon DrawnGlyphIcon(Glyph glyph);
/// The standard icon name of a glyph; empty for a glyph no standard name fits.
QString GlyphThemeName(Glyph glyph);
/// The program icon (window, tray, About): our SVG icon, compiled in.
const QIcon& ProgramIcon();
