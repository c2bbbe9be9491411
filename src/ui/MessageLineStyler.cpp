#include "ui/MessageLineStyler.h"

#include <QGuiApplication>

#include "compose/LineStyle.h"
#include "config/Config.h"
#include "ui/DesktopPalette.h"
#include "ui/QtText.h"

int MessageLineStyler::StyleLine(const std::string& line, std::string& result) {
    result = ::StyleLine(line);
    return 0;
}

void ApplyEditorSettings(MessageEditor& editor, const Profile& user) {
    // The profile's colours on the desktop's palette: on a dark one the white page turns to
    // the palette's, and every kind keeps its hue at a lightness that reads there.
    const QPalette desktop = QGuiApplication::palette();
    const QColor back = PaneBackground(BgrToQColor(user.BackColor), desktop);
    const QColor selBack = BgrToQColor(user.SelBackColor);
    editor.SetSelectionColors(ReadableOn(BgrToQColor(user.SelTextColor), selBack), selBack);
    editor.SetBackColor(back);
    for (int i = 0; i < MessageEditor::kStyleCount; ++i) {
        QColor color = BgrToQColor(user.KindColor(i));
        // Plain text that does not read on the page is the palette's text.
        if (i == kTextPlain && ContrastRatio(color, back) < kTextContrast &&
            ContrastRatio(desktop.color(QPalette::Text), back) >= kTextContrast)
            color = desktop.color(QPalette::Text);
        editor.SetStyleColor(i, ReadableOn(color, back));
        editor.SetStyleFontStyle(i, user.TextStyles[static_cast<size_t>(i)]);
    }
    QFont font = editor.font();
    font.setFamily(Utf8ToQString(user.FontName));
    // A face the desktop lacks falls back to a fixed-pitch one, as message text expects.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (user.FontSize > 0)
        font.setPointSize(user.FontSize);
    editor.setFont(font);
    editor.SetSpacesInTab(user.SpacesInTab);
    editor.SetBlockIndent(user.BlockIndent);
    editor.SetTabStops(QString::number(user.SpacesInTab));
    unsigned options = 0;
    if (user.BackspaceUnindents)
        options |= kEditorBackspaceUnindents;
    if (user.GroupUndo)
        options |= kEditorGroupUndo;
    if (user.ForceCutCopy)
        options |= kEditorForceCutCopy;
    if (user.AutoIndent)
        options |= kEditorAutoIndent;
    if (user.SmartTab)
        options |= kEditorSmartTab;
    if (user.FindTextAtCursor)
        options |= kEditorFindTextAtCursor;
    if (user.PersistentBlock)
        options |= kEditorPersistentBlock;
    if (user.OverwriteBlocks)
        options |= kEditorOverwriteBlocks;
    editor.SetOptions(options);
    editor.Rehighlight();
}
