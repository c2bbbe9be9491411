// The program's images, drawn at run time: the shared 16 x 16 image list of the area tree and
// the subject list, the menu tick, the toolbar glyphs and the program icon.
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
/// A toolbar glyph.
QIcon GlyphIcon(Glyph glyph);
/// The program icon (window, tray, About).
const QIcon& ProgramIcon();
