// The template engine: fills the start of a new message's text from a template, with the
// field macros, a random word, and the quoted or copied text of the message answered.
//
// Files of this folder:
//   Template     the engine (ExpandTemplate), the quoting style, the program's random choice
//   ComposerRules  what the composer adds and reads: send kludges, tearline and origin, the
//                  recipient completion, the Read block / Write block conversions, StoreFields
//   KludgeFlags  the FLAGS kludge and the attribute dialog's flag words
//   MsgIdSerials the MSGID serials, unique across runs and programs writing at once
//   Reply        the message commands' rules: the reply table, ApplyReplyTo, Copy and Move,
//                the Write text
//   LineStyle    the line styling of message text and the attribute abbreviations
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/DateTime.h"
#include "model/Message.h"
#include "model/TextUtils.h"

class Area;
class Template;

/// A source of random choices: given count >= 1, returns an index in [0, count).
using RandomSource = std::function<int(int count)>;

/// Seeds the program's random generator from the clock; the program entry calls it once.
void Randomize();
/// Seeds the program's random generator with a fixed value.
void Randomize(uint32_t seed);
/// An index in [0, count) from the program's random generator, each with equal probability;
/// 0 when count < 1.
int Random(int count);

/// The date of `value` in the short date form, one space and the time in the long time form,
/// both from CurrentDateFormatter(); the time is left out when it is exactly 00:00:00.
std::string DateTimeText(DateTime value);

/// The quote marker built from an author's name: " ", the initials, "> ". "Ivan Petrov" gives
/// " IP> ", an empty name " > ".
std::string QuoteMarker(const std::string& fromName);
/// Defuses a line of quoted or copied text in place: a leading ^A becomes "@"; a tearline
/// ("--- ") and an origin line (" * Origin:") get "+" as their 2nd character, a SEEN-BY line
/// as its 5th (all compared without regard to case).
void NeutraliseLine(std::string& line);
/// `line` (already neutralised) quoted with `marker`: an existing quote gets one more ">"
/// in front of its first ">", any other line (an empty one too) the marker in front.
std::string QuoteLine(const std::string& line, const std::string& marker);

/// The widest line quoting writes, in columns.
constexpr size_t kQuoteWidth = 79;
/// Appends `quoted` (lines quoted with QuoteLine) to `dest`, wrapped to `width` columns such
/// that quoting a quote again never degrades the text. A line that fits stays as it is. A
/// longer one is broken at blanks only, never inside a word or an address (a word too long
/// for any line stands alone on its line), every piece starting with the line's quote
/// prefix. When the line was hard-wrapped (its text, without the prefix, at most 80 columns)
/// and the next line continues its paragraph (the same prefix, text that starts with a word
/// and is no neutralised control line, tearline or SEEN-BY line), the words that do not fit
/// move to the front of that next line instead of making a short line of their own, so a
/// paragraph stays one paragraph. An empty quoted line is written only where `quoted` has
/// one.
void ReflowQuote(StringList& dest, const StringList& quoted, size_t width = kQuoteWidth);

/// The lines of a template or origin file as text: a file that is well-formed UTF-8 as it
/// stands, any other in the code page such files used to be written in (CP1251).
StringList DecodeTemplateFileLines(const StringList& storedLines);
/// Reads a template or origin file (lines ended by CR LF, LF or CR) and decodes it
/// (DecodeTemplateFileLines). Raises EFOpenError or EReadError.
StringList ReadTemplateFile(const std::string& path);
/// Writes a template or origin file in UTF-8, each line ended by CR LF, creating or
/// replacing it. Raises EFCreateError or EWriteError.
void WriteTemplateFile(const std::string& path, const StringList& lines);
/// The lines of a file as stored (ended by CR LF, LF or CR; no terminator kept). Raises
/// EFOpenError when the file cannot be opened, EReadError when it cannot be read.
StringList ReadStoredFileLines(const std::string& path);
/// Writes `lines`, each ended by CR LF, to `path`, creating or replacing it. Raises
/// EFCreateError when it cannot be created, EWriteError when a write fails.
void WriteStoredFileLines(const std::string& path, const StringList& lines);

/// Expands `tpl` into lines appended to `message.Body`, for a message to be stored in `area`.
/// Does nothing when `tpl` is null or the area does not use templates (AreaFlags bit 0).
/// `source` is the message answered or forwarded (null for a new message); it must be loaded
/// and is only read. `includeHidden` makes quoting and body copying take the source's
/// Kludges and Tail as well as its Body. `random` chooses the RANDOMWORD words; when empty,
/// the program's generator (Random) is used.
void ExpandTemplate(const Area& area, const Message* source, Message& message, const Template* tpl,
                    bool includeHidden, const RandomSource& random = RandomSource());
