#include "ui/MessageLineStyler.h"

#include "compose/LineStyle.h"
#include "config/Config.h"
#include "ui/QtText.h"

int MessageLineStyler::StyleLine(const std::string& line, std::string& result) {
    result = ::StyleLine(line);
    return 0;
}

void ApplyEditorSettings(MessageEditor& editor, const Profile& user) {
    editor.SetSelectionColors(BgrToQColor(user.SelTextColor), BgrToQColor(user.SelBackColor));
    editor.SetBackColor(BgrToQColor(user.BackColor));
    for (int i = 0; i < MessageEditor::kStyleCount; ++i) {
        editor.SetStyleColor(i, BgrToQColor(user.KindColor(i)));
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
