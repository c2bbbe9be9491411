// The charsets the configuration chooses: the program's, each area's, and whether a reply
// keeps the charset of the message it answers. They are options of the extension section of
// "runelit.cfg" (see Options.h): "Charset" and "ReplyInOriginalCharset" globally,
// "area.<TAG>.Charset" for an area.
#pragma once

#include <string>
#include <string_view>

#include "model/TextUtils.h"

class Area;

/// The program's charset (option "Charset"): what messages without a charset kludge are read
/// in and what areas without a charset of their own are written in. CP866 when unset.
std::string ProgramCharset();
/// Sets the program's charset; an empty name goes back to CP866. Raises EConvertError,
/// changing nothing, for a name Runel does not know.
void SetProgramCharset(const std::string& name);

/// Whether a reply is written in the charset of the message it answers (option
/// "ReplyInOriginalCharset", on by default).
bool ReplyInOriginalCharset();
void SetReplyInOriginalCharset(bool on);

/// The area's own charset (canonical), empty when it has none.
std::string AreaOwnCharset(const Area& area);
/// The charset of the area: its own, else the program's.
std::string AreaCharset(const Area& area);
/// Sets the area's own charset; an empty name removes it. Raises EConvertError, changing
/// nothing, for a name Runel does not know.
void SetAreaCharset(const Area& area, const std::string& name);

/// The text of a file written by hand or by another program (a tosser's configuration, an
/// origin file) in UTF-8: the bytes as they are when they are valid UTF-8 (ASCII is), else
/// read as CP866, the charset of DOS-born FTN files.
std::string DecodeForeignText(std::string_view bytes);

/// The lines of an origin file, one origin a line (CR LF or LF; a last line end starts no
/// empty line), decoded as DecodeForeignText does.
StringList DecodeOriginFile(std::string_view bytes);
/// The bytes of an origin file holding `lines`, each ended by CR LF: in CP866 when it holds
/// every character of them, else in UTF-8, so that DecodeOriginFile reads them back.
std::string EncodeOriginFile(const StringList& lines);
