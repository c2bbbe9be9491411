// The line styler of message text (the colouring of quotes, control lines, tearline and
// origin) and the application of a profile's view and editor settings to an editor control.
// Shared by the message view and the composer's editor.
#pragma once

#include <string>

#include "ui/MessageEditor.h"

class Profile;

/// Colours each line by its kind: it hands the line to the core's StyleLine. No state.
class MessageLineStyler : public LineStyler {
    Q_OBJECT
public:
    using LineStyler::LineStyler;
    int StyleLine(const std::string& line, std::string& result) override;
};

/// Applies `user`'s colours, text styles, font, tab and editing settings to `editor`. The
/// colours are fitted to the desktop's palette: a light page on a dark palette becomes the
/// palette's, and a colour that would not read on the page gets a shade of its hue that does.
void ApplyEditorSettings(MessageEditor& editor, const Profile& user);
