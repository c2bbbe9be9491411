// The line styling of message text, shared by the message view and the composer's editor,
// and the attribute abbreviations of the message header. Plain functions; the UI wraps them
// in its highlighter and header widgets.
#pragma once

#include <string>

#include "model/Message.h"

/// The style index (kTextPlain ... kTextTearOrigin of config/Config.h) of a whole line:
/// quote levels 1 and 2 give Quote_1 and Quote_2, odd levels from 3 Quote_3, even levels
/// from 4 Quote_4; a control line or a SEEN-BY line HiddenText; a tearline or an origin line
/// Origin; anything else (an empty line too) PlaneText. Address is never assigned.
int LineStyle(const std::string& line);

/// `line`'s styling as the editor control wants it: a string of the line's length whose
/// every byte is the style index (0 to 7) of the character at that position. An empty line
/// gives an empty result.
std::string StyleLine(const std::string& line);

/// The attribute abbreviations of a message ("Cra Pvt "), each followed by one space, then
/// the flag words of its first FLAGS kludge ("IMM DIR ").
std::string AttrText(const Message& msg);
