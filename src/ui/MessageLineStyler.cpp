#include "ui/MessageLineStyler.h"

#include "compose/LineStyle.h"
#include "config/Config.h"
#include "ui/QtText.h"

int MessageLineStyler::StyleLine(const std::string& line, std::string& result) {
    result = ::StyleLine(line);
    return 0;
}

void ApplyMemoSettings(MessageEditor& memo, const Profile& user) {
    memo.SetSelectionColors(TColorToQColor(user.SelTextColor), TColorToQColor(user.SelBackColor));
    memo.SetBackColor(TColorToQColor(user.BackColor));
    for (int i = 0; i < MessageEditor::kStyleCount; ++i) {
        memo.SetStyleColor(i, TColorToQColor(user.KindColor(i)));
        memo.SetStyleFontStyle(i, user.TextStyles[static_cast<size_t>(i)]);
    }
    QFont font = memo.font();
    font.setFamily(AnsiToQString(user.FontName));
    // A face the desktop lacks falls back to a fixed-pitch one, as message text expects.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (user.FontSize > 0)
        font.setPointSize(user.FontSize);
    memo.setFont(font);
    memo.SetSpacesInTab(user.SpacesInTab);
    memo.SetBlockIndent(user.BlockIndent);
    memo.SetTabStops(QString::number(user.SpacesInTab));
    unsigned options = 0;
    if (user.BackspaceUnindents)
        options |= moBackspaceUnindents;
    if (user.GroupUndo)
        options |= moGroupUndo;
    if (user.ForceCutCopy)
        options |= moForceCutCopy;
    if (user.AutoIndent)
        options |= moAutoIndent;
    if (user.SmartTab)
        options |= moSmartTab;
    if (user.FindTextAtCursor)
        options |= moFindTextAtCursor;
    if (user.PersistentBlock)
        options |= moPersistentBlock;
    if (user.OverwriteBlocks)
        options |= moOverwriteBlocks;
    memo.SetOptions(options);
    memo.Rehighlight();
}
